// The windows on a screen of device pixel ratio 2 (run with QT_SCALE_FACTOR=2; elsewhere the
// tests skip): every button shows its picture drawn twice as large, pixel for pixel on the X
// screen; the window is centred in device-independent pixels; the shadow keeps its place in
// device pixels.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "app/MainWindow.h"
#include "decor/ButtonSkin.h"
#include "decor/WindowShadow.h"
#include "embedded/CloseButtonStrip.h"
#include "platform/FileSystem.h"
#include "settings/AppState.h"
#include "settings/SettingsWindow.h"
#include "settings/SmartReplyDialog.h"
#include "support/CompositorProcess.h"
#include "support/TempDir.h"
#include "toolkit/PictureButton.h"

namespace tavelo {
namespace {

constexpr int kTimeoutMs = 30000;
constexpr qreal kRatio = 2.0;

// A button and the picture file its generator drew for screens of device pixel ratio 2: a
// title-bar strip of four frames (normal first) over the title bar's colour, or the normal
// picture alone over the window's white. The kept files are what the generators draw (the
// *_match_generator tests hold them to it).
struct LargePicture {
    const char* button;
    const char* file;  // under the source tree
    bool titleBarStrip;
};

const LargePicture kChatWindowPictures[] = {
    {"CloseButton", "src/decor/pictures/CloseButtonStrip@2x.png", true},
    {"MaximizeButton", "src/decor/pictures/MaximizeButtonStrip@2x.png", true},
    {"MinimizeButton", "src/decor/pictures/MinimizeButtonStrip@2x.png", true},
    {"MenuButton", "src/decor/pictures/MenuButtonStrip@2x.png", true},
    {"SendButton", "src/forms/pictures/SendButtonNormal@2x.png", false},
    {"FixedReplyButton", "src/forms/pictures/FixedReplyButtonNormal@2x.png", false},
};
const LargePicture kSettingsWindowPictures[] = {
    {"SettingsCloseButton", "tools/settings-buttons/close-normal@2x.png", false},
    {"SettingsMinimizeButton", "tools/settings-buttons/minimize-normal@2x.png", false},
    {"SmartReplyButton", "tools/settings-buttons/more-normal@2x.png", false},
};
const LargePicture kSmartReplyDialogPictures[] = {
    {"DialogCloseButton", "tools/settings-buttons/close-normal@2x.png", false},
};

// What the button's normal picture should put on the screen: the generator's normal frame,
// device pixel for device pixel, over the ground it lies on.
QImage ExpectedPixels(const LargePicture& large) {
    QImage file(QString(TAVELO_SOURCE_DIR "/") + large.file);
    if (file.isNull()) {
        return {};
    }
    // Qt reads "@2x" in the name as ratio 2; here, device pixels count.
    file.setDevicePixelRatio(1.0);
    const int width = large.titleBarStrip ? file.width() / 4 : file.width();
    QImage expected(width, file.height(), QImage::Format_RGB32);
    expected.fill(large.titleBarStrip ? kTitleBarColour : QColor(Qt::white));
    QPainter painter(&expected);
    painter.drawImage(0, 0, file, 0, 0, width, file.height());
    return expected;
}

// The screen's device pixels where the button shows its picture (centred on the button).
QImage ScreenPixels(const PictureButton& button, QSize pictureSize) {
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const QSize logical = (QSizeF(pictureSize) / kRatio).toSize();
    const QPoint corner = button.mapToGlobal(
        QPoint((button.width() - logical.width()) / 2, (button.height() - logical.height()) / 2));
    return screen.toImage()
        .copy(QRect(corner * kRatio, pictureSize))
        .convertToFormat(QImage::Format_RGB32);
}

// Device pixels that differ by more than a rounding step in any channel.
int Differences(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return -1;
    }
    int count = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            count += std::abs(qRed(a) - qRed(e)) > 1 || std::abs(qGreen(a) - qGreen(e)) > 1 ||
                     std::abs(qBlue(a) - qBlue(e)) > 1;
        }
    }
    return count;
}

// Each button's normal picture has device pixel ratio 2 and shows on the screen pixel for
// pixel as its generator drew it, its glyph's edges included.
template <std::size_t N>
void CheckButtons(QWidget& window, const LargePicture (&pictures)[N]) {
    // The pointer away from every button, so that each shows its normal picture.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    for (const LargePicture& large : pictures) {
        const auto* button = window.findChild<PictureButton*>(large.button);
        ASSERT_NE(button, nullptr) << large.button;
        EXPECT_EQ(button->picture(ButtonState::Normal).devicePixelRatio(), kRatio) << large.button;
        const QImage expected = ExpectedPixels(large);
        ASSERT_FALSE(expected.isNull()) << large.file;
        int differences = -1;
        const bool same = QTest::qWaitFor(
            [&] {
                differences = Differences(ScreenPixels(*button, expected.size()), expected);
                return differences == 0;
            },
            kTimeoutMs);
        EXPECT_TRUE(same) << large.button << ": " << differences << " device pixels unlike "
                          << large.file;
    }
}

class HighDensity : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::primaryScreen()->devicePixelRatio() != kRatio) {
            GTEST_SKIP() << "needs a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2)";
        }
        OverrideRunDirectory(dir_.path().string());
        CreateAppState();
    }
    void TearDown() override { OverrideRunDirectory(""); }

    test::TempDir dir_;
};

TEST_F(HighDensity, ChatWindowButtonsShowTheirLargePicturesAndTheWindowIsCentred) {
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kTimeoutMs));
    const QRect screen = window.screen()->geometry();  // device-independent pixels
    EXPECT_EQ(window.pos(), QPoint((screen.width() - 567) / 2, (screen.height() - 430) / 2));
    CheckButtons(window, kChatWindowPictures);
    // The cross's diagonal edges are drawn anew, not the ordinary picture doubled.
    const auto* close = window.findChild<PictureButton*>("CloseButton");
    PictureButton ordinary;
    ApplyButtonSkin(&ordinary, embedded::CloseButtonStrip(), 38, 30);
    const QImage doubled = ordinary.picture(ButtonState::Normal)
                               .toImage()
                               .scaled(76, 60, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                               .convertToFormat(QImage::Format_RGB32);
    QImage large =
        close->picture(ButtonState::Normal).toImage().convertToFormat(QImage::Format_RGB32);
    large.setDevicePixelRatio(1.0);
    ASSERT_EQ(large.size(), doubled.size());
    EXPECT_GT(Differences(large, doubled), 20);
}

TEST_F(HighDensity, SettingsWindowButtonsShowTheirLargePictures) {
    SettingsWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kTimeoutMs));
    CheckButtons(window, kSettingsWindowPictures);
}

TEST_F(HighDensity, SmartReplyDialogCloseButtonShowsItsLargePictures) {
    SmartReplyDialog dialog{QString()};
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kTimeoutMs));
    CheckButtons(dialog, kSmartReplyDialogPictures);
}

xcb_connection_t* Connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Where the X server has the window, in device pixels.
QRect ServerGeometry(const QWidget* window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
        xcb_get_geometry_reply(
            Connection(),
            xcb_get_geometry(Connection(), static_cast<xcb_window_t>(window->winId())), nullptr),
        &std::free);
    return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
}

TEST_F(HighDensity, ShadowKeepsItsPlaceInDevicePixelsAndIsDrawnAtThem) {
    test::CompositorProcess compositor;
    ASSERT_TRUE(compositor.Running()) << "picom did not start";
    QWidget owner(nullptr, Qt::FramelessWindowHint);
    owner.setGeometry(50, 50, 200, 100);
    SetWindowShadow(&owner, 0);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner, kTimeoutMs));
    const ShadowWindow* shadow = ShadowOf(&owner);
    ASSERT_NE(shadow, nullptr);
    // Five window pixels on every side: ten device pixels.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shadow->isVisible() && ServerGeometry(&owner) == QRect(100, 100, 400, 200) &&
                   ServerGeometry(shadow) == QRect(90, 90, 420, 220);
        },
        kTimeoutMs))
        << "owner " << ServerGeometry(&owner).x() << "," << ServerGeometry(&owner).y() << " shadow "
        << ServerGeometry(shadow).x() << "," << ServerGeometry(shadow).y() << " "
        << ServerGeometry(shadow).width() << "x" << ServerGeometry(shadow).height();
    const QImage& picture = shadow->picture();
    EXPECT_EQ(picture.size(), QSize(420, 220));
    EXPECT_EQ(picture.devicePixelRatio(), kRatio);
    // The fade ends at the owner's edge to the device pixel.
    EXPECT_GT(picture.pixelColor(9, 110).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(10, 110).alpha(), 0);
    // Its ten device pixels are the large frame's fade as the generator drew it, step by
    // step, not the five steps of the ordinary frame doubled.
    const QImage frame(TAVELO_SOURCE_DIR "/src/decor/pictures/ShadowFrame5@2x.png");
    ASSERT_FALSE(frame.isNull());
    for (int x = 0; x < 10; ++x) {
        EXPECT_NEAR(picture.pixelColor(x, 110).alpha(),
                    frame.pixelColor(x, frame.height() / 2).alpha(), 1)
            << "device pixel " << x << " of the left edge";
    }
}

}  // namespace
}  // namespace tavelo
