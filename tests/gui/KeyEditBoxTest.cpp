// The edit box's key events: codes and modifier states, the order of the handler and the
// box's own handling, line breaks as CR LF, and the selection hidden without the focus.
#include <gtest/gtest.h>

#include <vector>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include "answer/TextCodecs.h"
#include "toolkit/KeyEditBox.h"

namespace tavelo {
namespace {

// Upper bound, in milliseconds, for the wait in SetUp until the window is exposed.
constexpr int kTimeoutMs = 30000;

// One reported key event: the code and the modifier state that keyPressed or keyReleased passed.
// The defaulted == lets EXPECT_EQ compare whole records and whole vectors of them.
struct KeyRecord {
    int keyCode;
    int modifierState;
    bool operator==(const KeyRecord&) const = default;
};

// The codes 16, 17 and 18 are treated as modifier keys. QTest also presses the modifier keys of a
// combination, so without this filter a Ctrl+Enter row would leave two records instead of one.
bool IsModifierKey(int keyCode) {
    return keyCode == 16 || keyCode == 17 || keyCode == 18;
}

// Fixture: a 300x200 window with the box over its top 100 pixels. Every non-modifier keyPressed
// and keyReleased is appended, in order, to pressed and released.
class KeyEditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 200);
        // The window is the box's parent and deletes it when the fixture ends, so box is a plain
        // pointer that the fixture never deletes itself.
        box = new KeyEditBox(&window);
        box->setGeometry(0, 0, 300, 100);
        // The modifier keys report themselves too; the tables look at the other keys.
        QObject::connect(box, &KeyEditBox::keyPressed, [this](int code, int state) {
            if (!IsModifierKey(code)) {
                pressed.push_back({code, state});
            }
        });
        QObject::connect(box, &KeyEditBox::keyReleased, [this](int code, int state) {
            if (!IsModifierKey(code)) {
                released.push_back({code, state});
            }
        });
        window.show();
        // A fatal failure in SetUp keeps the test body from running, so no test sends keys or
        // grabs pixels from a window that never showed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kTimeoutMs));
    }

    // Focus changes sent straight to the box: tests share one display, where a window of
    // another test may take the keyboard focus at any moment.
    void giveFocus(bool focused) {
        // sendEvent delivers the event synchronously, so the box's focus handling has already run
        // when giveFocus returns.
        QFocusEvent change(focused ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(box, &change);
    }

    QWidget window;
    KeyEditBox* box = nullptr;
    std::vector<KeyRecord> pressed;
    std::vector<KeyRecord> released;
};

// One row of the key table: the Qt key and modifiers sent, and the record expected in both pressed
// and released.
struct KeyRow {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    KeyRecord expected;
};

class KeyCodesAndModifiers : public KeyEditBoxTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(KeyCodesAndModifiers, EachKeyEventCarriesCodeAndModifierState) {
    const KeyRow& row = GetParam();
    QTest::keyPress(box, row.key, row.modifiers);
    QTest::keyRelease(box, row.key, row.modifiers);
    // Exactly one record in each list also shows that the modifier presses were filtered out.
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], row.expected);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], row.expected);
}

// The states add up as Ctrl 1, Shift 2, Alt 4: CtrlAltF5 gives 1+4=5 and all three give 7. The
// keypad flag adds nothing, and Key_Enter reports the same 13 as Key_Return. The last lambda names
// each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCodesAndModifiers,
    ::testing::Values(
        KeyRow{"Enter", Qt::Key_Return, Qt::NoModifier, {13, 0}},
        KeyRow{"CtrlEnter", Qt::Key_Return, Qt::ControlModifier, {13, 1}},
        KeyRow{"ShiftEnter", Qt::Key_Return, Qt::ShiftModifier, {13, 2}},
        KeyRow{"CtrlShiftEnter", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, {13, 3}},
        KeyRow{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, {13, 0}},
        KeyRow{"AltA", Qt::Key_A, Qt::AltModifier, {65, 4}},
        KeyRow{"CtrlAltF5", Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier, {116, 5}},
        KeyRow{"AllThreeWithDigit",
               Qt::Key_7,
               Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier,
               {55, 7}},
        KeyRow{"Backspace", Qt::Key_Backspace, Qt::NoModifier, {8, 0}},
        KeyRow{"Left", Qt::Key_Left, Qt::NoModifier, {37, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(KeyEditBoxTest, TheHandlerSeesTheTextBeforeTheKeyIsHandled) {
    box->setText("x");
    box->moveCursor(QTextCursor::End);
    QString seen;
    // This handler is connected after the fixture's handler. It reads the text while the signal is
    // emitted, so "x" proves that keyPressed comes before the box inserts the 'a'.
    QObject::connect(box, &KeyEditBox::keyPressed, [&] { seen = box->toPlainText(); });
    QTest::keyClick(box, Qt::Key_A);
    EXPECT_EQ(seen, "x");
    EXPECT_EQ(box->toPlainText(), "xa");
}

class EnterBreaksTheLine : public KeyEditBoxTest,
                           public ::testing::WithParamInterface<Qt::KeyboardModifiers> {};

// The handler empties the box before the box handles Return. The result "\r\n" shows that the
// box's own handling still runs afterwards and breaks the line under every modifier set listed,
// Alt and Ctrl included.
TEST_P(EnterBreaksTheLine, AfterAHandlerThatEmptiedTheBox) {
    box->setText("hello");
    box->moveCursor(QTextCursor::End);
    QObject::connect(box, &KeyEditBox::keyPressed, [this] { box->setText(""); });
    QTest::keyClick(box, Qt::Key_Return, GetParam());
    EXPECT_EQ(box->text(), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Modifiers, EnterBreaksTheLine,
                         ::testing::Values(Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier,
                                           Qt::ControlModifier | Qt::ShiftModifier,
                                           Qt::AltModifier));

TEST_F(KeyEditBoxTest, LineBreaksAreCrLfAtTheTextEdge) {
    // A bare LF is accepted as well as CR LF. Both start a block, which gives three blocks, and
    // text() writes every break back as CR LF.
    const Text typed = Utf8ToGbk("你好\r\n世界\nend");
    box->setText(typed);
    EXPECT_EQ(box->document()->blockCount(), 3);
    EXPECT_EQ(box->text(), Utf8ToGbk("你好\r\n世界\r\nend"));
    box->moveCursor(QTextCursor::End);
    // Shift+Enter at the end adds another CR LF, and the following 'z' lands on the new line.
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Z);
    EXPECT_EQ(box->text(), Utf8ToGbk("你好\r\n世界\r\nend\r\nz"));
}

TEST_F(KeyEditBoxTest, AHandlerMayDestroyTheBox) {
    // QPointer turns null when the object is destroyed, so it can still be checked after box is
    // left dangling.
    QPointer<KeyEditBox> watched = box;
    QObject::connect(box, &KeyEditBox::keyPressed, [this] {
        // What a nested event loop inside a handler can do to the box.
        box->deleteLater();
        // Asks Qt to deliver the pending deferred delete right away, while keyPressed is still
        // being emitted, so the box is gone before its own key handling resumes.
        QCoreApplication::sendPostedEvents(box, QEvent::DeferredDelete);
    });
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(KeyEditBoxTest, AutoRepeatReleasesAreNotReported) {
    // The last QKeyEvent argument marks the release as an auto-repeat. Such releases are dropped,
    // and only the final, non-repeated release reaches keyReleased.
    QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", true);
    QApplication::sendEvent(box, &repeatedRelease);
    EXPECT_TRUE(released.empty());
    QKeyEvent finalRelease(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", false);
    QApplication::sendEvent(box, &finalRelease);
    EXPECT_EQ(released.size(), 1u);
}

// What an input method sends while the user composes: the text shown under composition,
// or the text it commits.
void SendComposition(KeyEditBox* box, const QString& preedit, const QString& commit = {}) {
    // An empty attribute list. A non-empty preedit keeps a composition open, and an empty preedit
    // with a commit string ends it and inserts the commit.
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QApplication::sendEvent(box, &event);
}

TEST_F(KeyEditBoxTest, EnterDuringACompositionBelongsToTheInputMethod) {
    // Without this attribute the box would receive no input method events at all.
    EXPECT_TRUE(box->testAttribute(Qt::WA_InputMethodEnabled));
    box->setText(Utf8ToGbk("你好"));
    box->moveCursor(QTextCursor::End);
    SendComposition(box, "shi jie");
    EXPECT_TRUE(box->composing());

    // While a preedit is pending, Return is neither reported nor inserted, and the composition
    // stays open.
    QTest::keyPress(box, Qt::Key_Return);
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(box->composing());
    SendComposition(box, {}, "世界");
    EXPECT_FALSE(box->composing());
    EXPECT_EQ(box->text(), Utf8ToGbk("你好世界"));

    // Once the composition has been committed, Return reaches the handler as {13, 0} and appends
    // CR LF.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(pressed, (std::vector<KeyRecord>{{13, 0}}));
    EXPECT_EQ(box->text(), Utf8ToGbk("你好世界\r\n"));
}

// The input method puts its candidate window at the rectangle the box gives for the cursor.
TEST_F(KeyEditBoxTest, TheInputMethodsCursorRectangleIsTheTextCursors) {
    // The cursor sits at the end of "second" on the second line. The rectangle must therefore lie
    // right of that word's width and lower than half a line height.
    box->setText("first line\r\nsecond");
    box->moveCursor(QTextCursor::End);
    SendComposition(box, "ni");
    const QRect reported = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // cursorRect is in viewport coordinates. Shifting it by the viewport's position in the box
    // gives box coordinates, which are what inputMethodQuery must report.
    const QRect cursor = box->cursorRect().translated(box->viewport()->pos());
    EXPECT_EQ(reported, cursor);
    EXPECT_GT(reported.left(), box->fontMetrics().horizontalAdvance("second"));
    EXPECT_GT(reported.top(), box->fontMetrics().height() / 2);
}

// Counts exact colour matches only. Anti-aliased edge pixels that merely come close to the colour
// are not counted.
int CountHighlightPixels(const QImage& image, const QColor& highlight) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == highlight) {
                ++count;
            }
        }
    }
    return count;
}

TEST_F(KeyEditBoxTest, SelectionShowsOnlyWhileTheBoxHasTheFocus) {
    // A distinct active highlight colour, so selected pixels can be told apart from text and
    // background.
    const QColor highlight(0, 0, 255);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Active, QPalette::Highlight, highlight);
    box->setPalette(colours);
    // A line of wide characters, selected whole, paints well over 100 highlighted pixels while the
    // box is focused.
    box->setPlainText("WWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    box->selectAll();
    giveFocus(true);
    EXPECT_GT(CountHighlightPixels(box->viewport()->grab().toImage(), highlight), 100);

    bool lost = false;
    QObject::connect(box, &KeyEditBox::focusLost, [&] { lost = true; });
    giveFocus(false);
    EXPECT_TRUE(lost);
    EXPECT_TRUE(box->textCursor().hasSelection()) << "the selection itself is kept";
    const QImage unfocused = box->viewport()->grab().toImage();
    // Without the focus the kept selection is painted in neither the active nor the inactive
    // highlight colour.
    EXPECT_EQ(CountHighlightPixels(unfocused, highlight), 0);
    EXPECT_EQ(CountHighlightPixels(unfocused,
                                   box->palette().color(QPalette::Inactive, QPalette::Highlight)),
              0);

    // With hiding turned off, the unfocused box paints its selection again, now in the inactive
    // highlight colour.
    box->setHideSelection(false);
    EXPECT_GT(CountHighlightPixels(box->viewport()->grab().toImage(),
                                   box->palette().color(QPalette::Inactive, QPalette::Highlight)),
              100);
}

TEST_F(KeyEditBoxTest, ReportsTheRightButtonRelease) {
    int rightReleases = 0;
    QObject::connect(box, &KeyEditBox::rightButtonReleased, [&] { ++rightReleases; });
    // A left click must not count. A lone right release, with no press before it, is enough for
    // one rightButtonReleased.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(rightReleases, 0);
    QTest::mouseRelease(box->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(rightReleases, 1);
}

}  // namespace
}  // namespace tavelo
