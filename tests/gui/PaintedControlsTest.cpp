// What the drawn controls show: gradient labels, shape boxes, canvases and the two kinds of
// button, read back from their pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "toolkit/Canvas.h"
#include "toolkit/ColourButton.h"
#include "toolkit/GradientLabel.h"
#include "toolkit/PictureButton.h"
#include "toolkit/ShapeBox.h"

namespace tavelo {
namespace {

// A generous ceiling for each wait on the window system; every wait below returns as soon as its
// condition holds, so the full 30 seconds pass only when a test fails.
constexpr int kTimeoutMs = 30000;

::testing::AssertionResult Near(const QColor& actual, const QColor& expected, int tolerance = 1) {
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << actual.name().toStdString() << " is not near " << expected.name().toStdString();
}

// Grabs the widget afresh on every call, so the colour is read from what it paints now, at `at` in
// the widget's own coordinates.
QColor PixelOf(QWidget& widget, QPoint at) {
    return widget.grab().toImage().pixelColor(at);
}

// With width 101, column 50 is the exact middle stop and column 100 the last. Column 25 is half
// way from #0080FF (0,128,255) to #17C4E8 (23,196,232): (11.5, 162, 243.5), rounded to (12, 162,
// 244). The two equal last stops keep the right half flat, and the names come back exactly as they
// were set.
TEST(GradientLabel, ThreeStopsAcrossTheWidthInterpolateEachChannel) {
    QWidget parent;
    GradientLabel label(&parent);
    label.setGeometry(0, 0, 101, 10);
    label.setGradientColours(QStringList{"#0080FF", "#17C4E8", "#17C4E8"});
    const QImage image = label.grab().toImage();
    EXPECT_TRUE(Near(image.pixelColor(0, 5), QColor(0, 128, 255)));
    EXPECT_TRUE(Near(image.pixelColor(25, 5), QColor(12, 162, 244)));  // half way to the middle
    EXPECT_TRUE(Near(image.pixelColor(50, 5), QColor(23, 196, 232)));
    EXPECT_TRUE(Near(image.pixelColor(100, 5), QColor(23, 196, 232)));
    EXPECT_EQ(label.gradientColourNames(), QStringList({"#0080FF", "#17C4E8", "#17C4E8"}));
}

// The parent fills itself with green. The label given one colour covers its area with it, while
// the label given none draws nothing, so the green shows at (30,10). Both labels are children, so
// the parent deletes them.
TEST(GradientLabel, OneColourFillsAndNoneLeavesTheParentsBackground) {
    QWidget parent;
    parent.resize(40, 20);
    parent.setAutoFillBackground(true);
    QPalette colours = parent.palette();
    colours.setColor(QPalette::Window, QColor(0, 200, 0));
    parent.setPalette(colours);
    auto* solid = new GradientLabel(&parent);
    solid->setGeometry(0, 0, 20, 20);
    solid->setGradientColours(QList<QColor>{QColor(200, 0, 0)});
    auto* plain = new GradientLabel(&parent);
    plain->setGeometry(20, 0, 20, 20);
    const QImage image = parent.grab().toImage();
    EXPECT_TRUE(Near(image.pixelColor(10, 10), QColor(200, 0, 0)));
    EXPECT_TRUE(Near(image.pixelColor(30, 10), QColor(0, 200, 0)));
}

// The first box uses its default width, which makes its 40×30 rim the edge pixels: (0,0), (39,29)
// and (20,29) are red, and (1,1) and (38,28) just inside are the white fill. The second box spans
// x 50..89 with a 3-pixel line: columns 50..52 and 87..89 are blue, and 53 and 86 show the
// parent's green.
TEST(ShapeBox, OutlineOnTheEdgeAndFillInside) {
    QWidget parent;
    parent.resize(100, 100);
    parent.setAutoFillBackground(true);
    QPalette colours = parent.palette();
    colours.setColor(QPalette::Window, QColor(0, 200, 0));
    parent.setPalette(colours);
    auto* filled = new ShapeBox(&parent);
    filled->setGeometry(0, 0, 40, 30);
    filled->setLineColour(QColor(255, 0, 0));
    filled->setFillColour(Qt::white);
    auto* thick = new ShapeBox(&parent);
    thick->setGeometry(50, 0, 40, 30);
    thick->setLineColour(QColor(0, 0, 255));
    thick->setLineWidth(3);
    const QImage image = parent.grab().toImage();
    EXPECT_TRUE(Near(image.pixelColor(0, 0), QColor(255, 0, 0)));
    EXPECT_TRUE(Near(image.pixelColor(39, 29), QColor(255, 0, 0)));
    EXPECT_TRUE(Near(image.pixelColor(20, 29), QColor(255, 0, 0)));
    EXPECT_TRUE(Near(image.pixelColor(1, 1), Qt::white));
    EXPECT_TRUE(Near(image.pixelColor(38, 28), Qt::white));
    // Three pixels of line, then the parent shows through a box without fill.
    EXPECT_TRUE(Near(image.pixelColor(52, 2), QColor(0, 0, 255)));
    EXPECT_TRUE(Near(image.pixelColor(53, 3), QColor(0, 200, 0)));
    EXPECT_TRUE(Near(image.pixelColor(87, 15), QColor(0, 0, 255)));
    EXPECT_TRUE(Near(image.pixelColor(86, 15), QColor(0, 200, 0)));
}

// The copy is a new widget under the same parent, with equal geometry, colours and width. The
// original is hidden first so that the test also shows the copy takes the hidden state.
TEST(ShapeBox, DuplicateIsAnEqualSibling) {
    QWidget parent;
    auto* original = new ShapeBox(&parent);
    original->setGeometry(24, 216, 48, 32);
    original->setLineColour(QColor("#C0C0C0"));
    original->setFillColour(Qt::white);
    original->setLineWidth(2);
    original->hide();
    ShapeBox* copy = original->duplicate();
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->parentWidget(), &parent);
    EXPECT_EQ(copy->geometry(), original->geometry());
    EXPECT_EQ(copy->lineColour(), original->lineColour());
    EXPECT_EQ(copy->fillColour(), original->fillColour());
    EXPECT_EQ(copy->lineWidth(), 2);
    EXPECT_TRUE(copy->isHidden());
}

// The 4×2 strip is transparent except for opaque white at (0,0) and black at alpha 26 at (2,0).
// Canvas (2,0) gets the veil only if the strip is drawn unscaled from the top-left corner: 26/255
// of black over (23,196,232) gives about (20.7, 176.0, 208.3), hence (21,176,208) within 2. Pixels
// outside the strip, or clear in it, show the background colour.
TEST(Canvas, BackgroundPictureBlendsOverTheColourAndFramesCopyOut) {
    QWidget parent;
    auto* source = new Canvas(&parent);
    source->setGeometry(0, 0, 8, 4);
    source->setBackgroundColour(QColor(23, 196, 232));
    source->hide();
    QImage strip(4, 2, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    strip.setPixelColor(0, 0, QColor(255, 255, 255));
    strip.setPixelColor(2, 0, QColor(0, 0, 0, 26));
    source->setBackgroundPicture(strip);

    auto* frame = new Canvas(&parent);
    frame->hide();
    frame->resize(2, 2);  // hidden canvases get no resize event: the surface must follow
    // Copies the 2×2 square at source (2,0) to the frame's origin, so frame (0,0) is source (2,0)
    // and frame (1,1) is source (3,1).
    frame->copyFrom(*source, QRect(2, 0, 2, 2), QPoint(0, 0));
    const QImage picture = frame->content();
    ASSERT_EQ(picture.size(), QSize(2, 2));
    EXPECT_TRUE(Near(picture.pixelColor(0, 0), QColor(21, 176, 208), 2));  // 10 % black veil
    EXPECT_TRUE(Near(picture.pixelColor(1, 1), QColor(23, 196, 232)));
    EXPECT_TRUE(Near(source->content().pixelColor(0, 0), Qt::white));
    EXPECT_TRUE(Near(source->content().pixelColor(7, 3), QColor(23, 196, 232)));
}

// An opaque pixmap of one colour, so a grabbed pixel tells which state's picture is drawn.
QPixmap Solid(QSize size, const QColor& colour) {
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// The 62-pixel pictures sit in a 72-pixel button, which leaves 5 clear columns on each side. The
// mouse is parked at window (5,5), away from the button at (50,30), so every test starts in the
// Normal state.
class PictureButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(200, 100);
        button = new PictureButton(&window);
        button->setGeometry(50, 30, 72, 28);
        button->setPictures(Solid({62, 28}, normal), Solid({62, 28}, hover),
                            Solid({62, 28}, pressed), Solid({62, 28}, disabled));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kTimeoutMs));
        QTest::mouseMove(&window, QPoint(5, 5));
    }
    // The middle of the 72×28 button, which every state's picture covers.
    QColor centre() { return PixelOf(*button, QPoint(36, 14)); }

    // Four distinct colours, so each state's picture can be told apart by one pixel.
    const QColor normal{0x12, 0xB7, 0xF5};
    const QColor hover{0x47, 0xC8, 0xF8};
    const QColor pressed{0x0F, 0xA3, 0xE4};
    const QColor disabled{0x80, 0x80, 0x80};
    QWidget window;
    PictureButton* button = nullptr;
};

TEST_F(PictureButtonTest, ShowsThePictureOfEachState) {
    EXPECT_EQ(button->currentState(), ButtonState::Normal);
    EXPECT_TRUE(Near(centre(), normal));
    // A narrower picture sits in the middle: the outer five columns stay clear.
    EXPECT_FALSE(Near(PixelOf(*button, QPoint(2, 14)), normal));
    EXPECT_TRUE(Near(PixelOf(*button, QPoint(6, 14)), normal));

    // The hover state follows an enter event that arrives asynchronously, hence the wait. The
    // press below changes the state within the call.
    QTest::mouseMove(button, QPoint(36, 14));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return button->currentState() == ButtonState::Hover; }, kTimeoutMs));
    EXPECT_TRUE(Near(centre(), hover));

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(36, 14));
    EXPECT_EQ(button->currentState(), ButtonState::Pressed);
    EXPECT_TRUE(Near(centre(), pressed));
    // Off the button with the button still held: the normal picture again.
    QTest::mouseMove(button, QPoint(100, 14));
    EXPECT_EQ(button->currentState(), ButtonState::Normal);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(100, 14));

    // Disabling alone switches the drawing to the disabled picture, without any mouse event.
    button->setEnabled(false);
    EXPECT_TRUE(Near(centre(), disabled));
}

// A null picture for Disabled still leaves the button in the Disabled state, but it is drawn with
// the normal picture.
TEST_F(PictureButtonTest, AMissingPictureFallsBackToNormal) {
    button->setPicture(ButtonState::Disabled, QPixmap());
    button->setEnabled(false);
    EXPECT_EQ(button->currentState(), ButtonState::Disabled);
    EXPECT_TRUE(Near(centre(), normal));
}

// A press and release at the centre emit clicked exactly once.
TEST_F(PictureButtonTest, AClickOffThePictureStatesStillClicks) {
    int clicks = 0;
    QObject::connect(button, &PictureButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(36, 14));
    EXPECT_EQ(clicks, 1);
}

// The checks run in this order: normal with the pointer away, the focus colour after a focus-in
// event, then the hot colour while the focus is still held, so hover takes precedence over focus.
// Pixel (2,2) lies clear of the "OK" text.
TEST(ColourButton, BackgroundFollowsHotAndFocus) {
    QWidget window;
    window.resize(300, 100);
    // First in the focus chain, so that the button gets the focus only when the test gives it.
    auto* firstInLine = new QLineEdit(&window);
    firstInLine->setGeometry(10, 60, 100, 30);
    auto* button = new ColourButton(&window);
    button->setGeometry(10, 10, 200, 36);
    button->setText("OK");
    button->setNormalColour(QColor(1, 2, 3));
    button->setHotColour(QColor(40, 50, 60));
    button->setFocusColour(QColor(70, 80, 90));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kTimeoutMs));
    // (250,80) is off both the button and the line edit, so neither starts out hot.
    QTest::mouseMove(&window, QPoint(250, 80));
    EXPECT_TRUE(Near(PixelOf(*button, QPoint(2, 2)), QColor(1, 2, 3)));
    // Straight to the button: another test's window may hold the display's keyboard focus.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(button, &focusIn);
    EXPECT_TRUE(Near(PixelOf(*button, QPoint(2, 2)), QColor(70, 80, 90)));
    QTest::mouseMove(button, QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->underMouse(); }, kTimeoutMs));
    EXPECT_TRUE(Near(PixelOf(*button, QPoint(2, 2)), QColor(40, 50, 60)));
}

// The program's buttons for the keyboard: Tab brings the focus and with it a dotted mark, and
// Space and Enter press the button.
struct KeyboardButtonCase {
    // Used both to print the row and as the test name's suffix.
    const char* name;
    // Builds the button as a child of `window`, which then owns it.
    std::function<QAbstractButton*(QWidget* window)> make;
    QPoint markStart;  // the mark's top-left corner in the button
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo(const KeyboardButtonCase& row, std::ostream* out) {
    *out << row.name;
}

class KeyboardButton : public ::testing::TestWithParam<KeyboardButtonCase> {};

// Whether the row of the button's picture from `start` holds both black and white dots.
bool HasDottedMark(QWidget& button, QPoint start) {
    const QImage image = button.grab().toImage();
    bool black = false;
    bool white = false;
    for (int x = start.x(); x < start.x() + 20; ++x) {
        const QColor colour = image.pixelColor(x, start.y());
        black = black || colour == Qt::black;
        white = white || colour == Qt::white;
    }
    return black && white;
}

// The line edit is created before the button, so it precedes it in the focus chain, and Tab from
// it lands on the button.
TEST_P(KeyboardButton, TabShowsTheFocusMarkAndSpaceOrEnterPresses) {
    QWidget window;
    window.resize(300, 100);
    auto* firstInLine = new QLineEdit(&window);
    firstInLine->setGeometry(10, 60, 100, 30);
    QAbstractButton* button = GetParam().make(&window);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kTimeoutMs));
    // Activating the window makes the keyboard focus requests below take effect.
    QApplication::setActiveWindow(&window);
    firstInLine->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstInLine->hasFocus(); }, kTimeoutMs));
    // The mark must be absent before the button has the focus.
    EXPECT_FALSE(HasDottedMark(*button, GetParam().markStart));

    QTest::keyClick(firstInLine, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(HasDottedMark(*button, GetParam().markStart));

    // Space gives one click. Return and keypad Enter each give one more, making three; Ctrl+Return
    // must not add a fourth.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks, 3);
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 3) << "Ctrl+Enter is not a press";
}

// Each row gives the button's maker and the point where its dotted mark starts.
INSTANTIATE_TEST_SUITE_P(
    Buttons, KeyboardButton,
    ::testing::Values(KeyboardButtonCase{"PictureButton",
                                         [](QWidget* window) {
                                             auto* button = new PictureButton(window);
                                             button->setGeometry(10, 10, 72, 28);
                                             // TabFocus lets the Tab key reach the button.
                                             button->setFocusPolicy(Qt::TabFocus);
                                             QPixmap picture(62, 28);
                                             picture.fill(QColor(0x12, 0xB7, 0xF5));
                                             // The mark is looked for at (7,2), inside the
                                             // 62-pixel picture, which starts at column 5 of the
                                             // 72-pixel button.
                                             button->setPictures(picture, picture, picture);
                                             return button;
                                         },
                                         QPoint(7, 2)},
                      KeyboardButtonCase{"ColourButton",
                                         [](QWidget* window) {
                                             // There is no focus-policy call here, so this row
                                             // relies on ColourButton taking the Tab focus by
                                             // itself.
                                             auto* button = new ColourButton(window);
                                             button->setGeometry(10, 10, 200, 36);
                                             button->setNormalColour(QColor(0x46, 0xB1, 0xF2));
                                             return button;
                                         },
                                         QPoint(2, 2)}),
    [](const ::testing::TestParamInfo<KeyboardButtonCase>& row) {
        // Makes test names such as Buttons/KeyboardButton.…/PictureButton.
        return std::string(row.param.name);
    });

}  // namespace
}  // namespace tavelo
