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

// What the button's normal picture should put on the screen: its device pixels over the
// window's white.
QImage ExpectedPixels(const PictureButton& button) {
    QImage picture = button.picture(ButtonState::Normal).toImage();
    picture.setDevicePixelRatio(1.0);
    QImage expected(picture.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.drawImage(0, 0, picture);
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

// Each button's normal picture has device pixel ratio 2, is not the ordinary picture doubled,
// and shows on the screen pixel for pixel, its glyph's edges included.
void CheckButtons(QWidget& window, std::initializer_list<const char*> names) {
    // The pointer away from every button, so that each shows its normal picture.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    for (const char* name : names) {
        const auto* button = window.findChild<PictureButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        const QPixmap picture = button->picture(ButtonState::Normal);
        EXPECT_EQ(picture.devicePixelRatio(), kRatio) << name;
        const QImage expected = ExpectedPixels(*button);
        int differences = -1;
        const bool same = QTest::qWaitFor(
            [&] {
                differences = Differences(ScreenPixels(*button, picture.size()), expected);
                return differences == 0;
            },
            kTimeoutMs);
        EXPECT_TRUE(same) << name << ": " << differences
                          << " device pixels unlike the large picture";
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
    CheckButtons(window, {"CloseButton", "MaximizeButton", "MinimizeButton", "MenuButton",
                          "SendButton", "FixedReplyButton"});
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
    CheckButtons(window, {"SettingsCloseButton", "SettingsMinimizeButton", "SmartReplyButton"});
}

TEST_F(HighDensity, SmartReplyDialogCloseButtonShowsItsLargePictures) {
    SmartReplyDialog dialog{QString()};
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kTimeoutMs));
    CheckButtons(dialog, {"DialogCloseButton"});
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
}

}  // namespace
}  // namespace tavelo
