// The chat window in one process: its page file and page, its key and button events, its
// place on the screen and its free move. The program's ends are in ProgramEndTest.cpp.
#include <gtest/gtest.h>

#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWindow>

#include "SettingsFiller.h"
#include "answer/TextCodecs.h"
#include "app/ChatPageFile.h"
#include "app/MainWindow.h"
#include "app/MessageFlow.h"
#include "decor/ButtonSkin.h"
#include "decor/WindowShadow.h"
#include "embedded/CloseButtonStrip.h"
#include "embedded/MaximizeButtonStrip.h"
#include "embedded/MenuButtonStrip.h"
#include "embedded/MinimizeButtonStrip.h"
#include "page/ChatPage.h"
#include "platform/FileSystem.h"
#include "settings/AppState.h"
#include "support/HttpsTestServer.h"
#include "support/PageProbe.h"
#include "support/TempDir.h"
#include "toolkit/ChatView.h"
#include "toolkit/GradientLabel.h"
#include "toolkit/KeyEditBox.h"
#include "toolkit/PictureButton.h"
#include "toolkit/QtText.h"
#include "toolkit/ShapeBox.h"

namespace tavelo {
namespace {

using test::Evaluate;
using test::TempDir;
using test::WaitForScript;

// The full set of marks that a first start gives the page file.
constexpr std::uint32_t kPageMarks = kFileReadOnly | kFileHidden | kFileSystem | kFileArchive;

// Whether this file system keeps the hidden, system and archive marks (tmpfs keeps no user
// extended attributes on some kernels).
bool KeepsDosMarks(const TempDir& dir) {
    const Text probe = (dir / "probe").string();
    test::WriteFileBytes(probe, "x");
    // Sets the hidden mark alone. Reading back exactly kFileHidden shows the mark was stored and
    // no other mark was added.
    SetFileAttributes(probe, kFileHidden);
    const bool kept = GetFileAttributes(probe) == kFileHidden;
    // The probe is removed, so the run directory holds only what the test under way creates there.
    std::filesystem::remove(probe);
    return kept;
}

// Fixture: each test runs in its own temporary run directory with fresh app state. The answer URL
// variable points sends at a local HTTPS server that replies with the answer "ok".
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The page file and chat.ini are read and written in dir. TearDown sets this back to "".
        OverrideRunDirectory(dir.path().string());
        CreateAppState();
        // Sends ask a local stand-in for the answer service.
        answerService.SetReply({.body = R"({"data":[{"value":{"answer":"ok"}}]})"});
        qputenv("TAVELO_ANSWER_URL", QByteArray::fromStdString(answerService.Url()));
    }
    void TearDown() override {
        // The window is destroyed first, so it is gone before the run directory and the answer URL
        // are reset.
        window.reset();
        OverrideRunDirectory("");
        qunsetenv("TAVELO_ANSWER_URL");
    }

    // Creates and shows the window, and waits until its page can take bubbles.
    void Open() {
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
        // A fatal failure here ends only Open itself. The calling test goes on unless it checks
        // HasFatalFailure.
        ASSERT_TRUE(WaitForScript(page(),
                                  "typeof AddMsg === 'function' && "
                                  "document.getElementById('msgs') !== null"));
    }

    template <typename T>
    T* control(const char* name) {
        // Looks a child up by object name. A missing one is reported with its name, but the test
        // carries on with nullptr.
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    KeyEditBox* inputBox() { return window->inputBox(); }
    QWebEnginePage& page() { return *window->chatView()->page(); }

    int count(const char* selector) {
        const auto value = Evaluate(
            page(), QStringLiteral("document.querySelectorAll('%1').length").arg(selector));
        // -1 stands for a failed evaluation, a value no real count can take.
        return value ? value->toInt() : -1;
    }
    QString evaluateString(const QString& script) {
        const auto value = Evaluate(page(), script);
        // The marker tells a failed evaluation apart from an empty string result.
        return value ? value->toString() : QStringLiteral("<no answer>");
    }

    // Clicks the fixed reply and waits for its bubble: every script line given before it has
    // then run, so what they did (or did not do) can be read. Only fixed replies say "233";
    // other bot bubbles may still be on their way when this starts.
    void settle() {
        const QString fixedReplies = QStringLiteral(
            "Array.from(document.querySelectorAll('#msgs .msg.robot .msg-ball'))"
            ".filter(function (ball) { return ball.innerHTML === '233'; }).length");
        // If the evaluation fails this starts from -1. Otherwise, with one earlier fixed reply, it
        // waits for a count of 2.
        const int before = Evaluate(page(), fixedReplies).value_or(-1).toInt();
        QTest::mouseClick(control<PictureButton>("FixedReplyButton"), Qt::LeftButton);
        ASSERT_TRUE(
            WaitForScript(page(), fixedReplies + QStringLiteral(" === %1").arg(before + 1)));
    }

    // Constructed first and destroyed last, so the directory outlives the window and the server.
    TempDir dir;
    test::HttpsTestServer answerService;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, FirstStartWritesThePageFileMarkedAndShowsIt) {
    Open();
    const Text path = ChatPagePath();
    // The page file is ct7.html in the run directory.
    EXPECT_EQ(path, (dir / "ct7.html").string());
    EXPECT_EQ(test::ReadFileBytes(path), std::string(ChatPageBytes()));
    const std::uint32_t marks = GetFileAttributes(path);
    EXPECT_EQ(marks & kFileReadOnly, kFileReadOnly);
    // Read-only is checked everywhere, and the full set of marks only where the file system keeps
    // the other three.
    if (KeepsDosMarks(dir)) {
        EXPECT_EQ(marks, kPageMarks);
    }
    EXPECT_EQ(window->chatView()->address(), ToQString(path));
    // A freshly written page holds no bubbles.
    EXPECT_EQ(count("#msgs .msg"), 0);
}

TEST_F(MainWindowTest, ALaterStartLeavesTheEarlierPageInPlaceAndShowsIt) {
    std::string earlier(ChatPageBytes());
    const auto bodyEnd = earlier.rfind("</body>");
    ASSERT_NE(bodyEnd, std::string::npos);
    // A marker div goes in before the closing body tag. Finding the unchanged bytes and the div
    // after Open shows the window neither rewrote nor replaced an existing file, even a read-only
    // one.
    earlier.insert(bodyEnd, "<div id=\"earlier\"></div>");
    const Text path = (dir / "ct7.html").string();
    test::WriteFileBytes(path, earlier);
    SetFileAttributes(path, kPageMarks);

    Open();
    EXPECT_EQ(test::ReadFileBytes(path), earlier);
    EXPECT_EQ(GetFileAttributes(path) & kFileReadOnly, kFileReadOnly);
    EXPECT_EQ(count("#earlier"), 1);
}

TEST_F(MainWindowTest, ReadsTheSettingsWhenCreated) {
    // chat.ini in GBK with CR LF line ends and section pz. By the expectations below, name1 is the
    // bot nickname, name2 the bot avatar and name3 the user's own avatar.
    test::WriteFileBytes(dir / "chat.ini",
                         Utf8ToGbk("[pz]\r\nname1=小明\r\nname2=http://a/b.png\r\n"
                                   "name3=http://c/d.png\r\n"));
    Open();
    EXPECT_EQ(App().BotNickname, Utf8ToGbk("小明"));
    EXPECT_EQ(App().BotAvatarUrl, "http://a/b.png");
    EXPECT_EQ(App().OwnAvatarUrl, "http://c/d.png");
    ASSERT_TRUE(App().AnswerLock);
    // The title is still empty here. It changes only once a bot bubble has appeared.
    EXPECT_TRUE(window->titleLabel()->text().isEmpty()) << "no status before the first message";

    settle();
    EXPECT_EQ(evaluateString("document.querySelector('#msgs .msg.robot .msg-left')"
                             ".getAttribute('worker')"),
              QString::fromUtf8("小明"));
    // The title is the nickname followed by the online suffix.
    EXPECT_EQ(window->titleLabel()->text(), QString::fromUtf8("小明(在线)"));
}

TEST_F(MainWindowTest, ANicknameHoldingMarkupShowsInTheTitleAsTyped) {
    // The nickname holds tags, an entity and a line break tag.
    test::WriteFileBytes(dir / "chat.ini", Utf8ToGbk("[pz]\r\nname1=<b>龙</b>&lt;<br>x\r\n"));
    Open();
    settle();
    const QString expected = QString::fromUtf8("<b>龙</b>&lt;<br>x(在线)");
    EXPECT_EQ(window->titleLabel()->text(), expected);
    // Drawn as plain text, it looks exactly like a plain label with that text.
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(window->titleLabel()->font());
    plain.setAlignment(window->titleLabel()->alignment());
    plain.resize(window->titleLabel()->size());
    plain.setText(expected);
    // Equal size hints with a PlainText label of the same font, alignment and size show that the
    // title label does not render the markup as rich text.
    EXPECT_EQ(window->titleLabel()->sizeHint(), plain.sizeHint());
}

TEST_F(MainWindowTest, FixedReplyShowsTheBotBubbleAndTheOnlineStatus) {
    Open();
    settle();
    // The fixed reply adds a robot bubble only, with no guest bubble.
    EXPECT_EQ(count("#msgs .msg.guest"), 0);
    EXPECT_EQ(evaluateString("document.querySelector('#msgs .msg.robot .msg-ball').innerHTML"),
              "233");
    EXPECT_EQ(evaluateString("document.querySelector('#msgs .msg.robot .msg-left')"
                             ".getAttribute('worker')"),
              QString::fromUtf8("柠檬遇到糖"));
    // With no chat.ini, this built-in nickname is used, and App() keeps it in GBK.
    EXPECT_EQ(window->titleLabel()->text(), QString::fromUtf8("柠檬遇到糖(在线)"));
    EXPECT_EQ(App().BotNickname, Utf8ToGbk("柠檬遇到糖"));
}

// Stands for a screen reader that starts reading the program, and stops when it goes.
class ScreenReader {
public:
    // Switches accessibility on while the object lives. Copying is deleted, so no copy can switch
    // it off early.
    ScreenReader() { QAccessible::setActive(true); }
    ~ScreenReader() { QAccessible::setActive(false); }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;
};

// A long chat keeps its far bubbles in a cheaper form, not rendered, which is not in the
// accessibility tree either. While a screen reader reads the program, every bubble stays
// rendered (what AT-SPI then reads of them: accessibility/read_program_tree.py).
TEST_F(MainWindowTest, EveryBubbleOfALongChatStaysReadableWhileAScreenReaderReads) {
    Open();
    // Enough messages that the first one falls among the far bubbles that fold.
    constexpr int kCount = 250;
    for (int i = 0; i < kCount; ++i) {
        Text message = "message " + std::to_string(i);
        SendChatMessage(message, 1);
    }
    ASSERT_TRUE(WaitForScript(page(), QStringLiteral("document.querySelectorAll('#msgs .msg')"
                                                     ".length == %1")
                                          .arg(kCount)));
    const QString firstShown =
        "document.querySelector('#msgs .msg .msg-ball').getClientRects().length > 0";
    // A folded bubble has no client rects. This waits for the first bubble to fold before the
    // reader starts.
    ASSERT_TRUE(WaitForScript(page(), "!(" + firstShown + ")")) << "the far bubbles fold";

    {
        ScreenReader reader;
        // Turning accessibility on renders the first bubble again.
        EXPECT_TRUE(WaitForScript(page(), firstShown));
        // Nor does a bubble added meanwhile fold the far ones.
        settle();
        // Checked once, without waiting, right after settle has added a new bubble.
        EXPECT_TRUE(Evaluate(page(), firstShown).value_or(false).toBool());
    }
    // Once the reader is destroyed, accessibility is off and folding resumes.
    EXPECT_TRUE(WaitForScript(page(), "!(" + firstShown + ")")) << "fold again once it has gone";
}

// One Enter case: the modifiers held, and whether "hi" should be sent.
struct EnterRow {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool sends;
};

class EnterInTheInputBox : public MainWindowTest, public ::testing::WithParamInterface<EnterRow> {};

TEST_P(EnterInTheInputBox, SendsUnlessCtrlAloneIsHeld) {
    const EnterRow& row = GetParam();
    Open();
    // settle below makes sure that a send, if any, has shown its bubble before the counts are
    // read.
    QTest::keyClicks(inputBox(), "hi");
    QTest::keyClick(inputBox(), Qt::Key_Return, row.modifiers);
    settle();
    if (row.sends) {
        EXPECT_EQ(count("#msgs .msg.guest"), 1);
        EXPECT_EQ(evaluateString("document.querySelector('#msgs .msg.guest .msg-ball').innerHTML"),
                  "hi");
        // The box is emptied once the message is sent.
        EXPECT_EQ(inputBox()->text(), "") << "emptied once the key was released";
    } else {
        EXPECT_EQ(count("#msgs .msg.guest"), 0);
        // Ctrl alone leaves the message unsent and breaks the line with CR LF.
        EXPECT_EQ(inputBox()->text(), "hi\r\n");
    }
}

// Only Ctrl alone keeps the text in the box. Ctrl+Shift, Shift and Alt all send.
INSTANTIATE_TEST_SUITE_P(Modifiers, EnterInTheInputBox,
                         ::testing::Values(EnterRow{"Plain", Qt::NoModifier, true},
                                           EnterRow{"Shift", Qt::ShiftModifier, true},
                                           EnterRow{"CtrlShift",
                                                    Qt::ControlModifier | Qt::ShiftModifier, true},
                                           EnterRow{"Alt", Qt::AltModifier, true},
                                           EnterRow{"CtrlAlone", Qt::ControlModifier, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainWindowTest, LinesTypedWithCtrlEnterArriveAsOneMessageWithBreaks) {
    Open();
    QTest::keyClicks(inputBox(), "one");
    // Ctrl+Enter inserts a break and plain Enter then sends. The CR LF shows as <br> inside one
    // guest bubble.
    QTest::keyClick(inputBox(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(inputBox(), "two");
    QTest::keyClick(inputBox(), Qt::Key_Return);
    settle();
    EXPECT_EQ(evaluateString("document.querySelector('#msgs .msg.guest .msg-ball').innerHTML"),
              "one<br>two");
}

TEST_F(MainWindowTest, EnterInAnEmptyBoxShowsNothingAndLeavesTheBoxEmpty) {
    Open();
    // Neither a guest bubble nor a leftover CR LF remains, although KeyEditBox on its own breaks
    // the line on Return.
    QTest::keyClick(inputBox(), Qt::Key_Return);
    settle();
    EXPECT_EQ(count("#msgs .msg.guest"), 0);
    EXPECT_EQ(inputBox()->text(), "");
}

TEST_F(MainWindowTest, SendButtonSendsTheBoxTextAndEmptiesTheBox) {
    Open();
    inputBox()->setText(Utf8ToGbk("你好\r\n世界"));
    QTest::mouseClick(control<PictureButton>("SendButton"), Qt::LeftButton);
    // The box is empty right after the click, before settle has waited for anything.
    EXPECT_EQ(inputBox()->text(), "");
    settle();
    // GBK text with CR LF arrives as a UTF-8 bubble with <br> in place of the break.
    EXPECT_EQ(evaluateString("document.querySelector('#msgs .msg.guest .msg-ball').innerHTML"),
              QString::fromUtf8("你好<br>世界"));
}

TEST_F(MainWindowTest, EscFromTheInputBoxClosesTheWindow) {
    Open();
    QTest::keyClick(inputBox(), Qt::Key_Escape);
    // The window may hide only after the key event has returned, so the check polls instead of
    // reading at once.
    EXPECT_TRUE(test::WaitUntil([&] { return !window->isVisible(); }));
}

TEST_F(MainWindowTest, IsCentredOnTheScreen) {
    Open();
    const QRect screen = window->screen()->geometry();
    // Fixed size 567x430, centred with integer division. On a 1920x1080 screen at the origin: x =
    // (1920-567)/2 = 676, y = (1080-430)/2 = 325.
    EXPECT_EQ(window->size(), QSize(567, 430));
    EXPECT_EQ(window->pos(), QPoint(screen.x() + (screen.width() - 567) / 2,
                                    screen.y() + (screen.height() - 430) / 2));
}

TEST_F(MainWindowTest, TheInputAreaLiesOverTheLowestPartOfTheChatView) {
    Open();
    // Window coordinates: y 290 is the input frame, y 301 the separator, y 320 inside the input
    // box, and y 100 in the chat view.
    EXPECT_EQ(window->childAt(300, 290), control<ShapeBox>("InputFrame"));
    EXPECT_EQ(window->childAt(300, 301), control<QLabel>("InputSeparator"));
    EXPECT_TRUE(inputBox()->isAncestorOf(window->childAt(100, 320)));
    EXPECT_TRUE(window->chatView()->isAncestorOf(window->childAt(100, 100)))
        << "the transparent overlay lets the page take the mouse";
}

TEST_F(MainWindowTest, MaximizeDoesNothingAndMinimizeMinimizes) {
    Open();
    const QRect before = window->geometry();
    QTest::mouseClick(control<PictureButton>("MaximizeButton"), Qt::LeftButton);
    // The maximize button leaves the geometry unchanged.
    EXPECT_EQ(window->geometry(), before);
    EXPECT_FALSE(window->isMaximized());
    QTest::mouseClick(control<PictureButton>("MinimizeButton"), Qt::LeftButton);
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(MainWindowTest, CreationGivesTheShadowAndSkinsTheTitleBarButtons) {
    Open();
    EXPECT_TRUE(window->property(kShadowProperty).isValid());
    struct Skin {
        const char* button;
        std::string_view strip;
        int width;
    };
    // Close is 38 pixels wide and the other three are 32, all 30 high.
    const Skin skins[] = {{"CloseButton", embedded::CloseButtonStrip(), 38},
                          {"MaximizeButton", embedded::MaximizeButtonStrip(), 32},
                          {"MinimizeButton", embedded::MinimizeButtonStrip(), 32},
                          {"MenuButton", embedded::MenuButtonStrip(), 32}};
    for (const Skin& skin : skins) {
        PictureButton expected;
        // A reference button skinned from the same strip, width and height. Each of the four state
        // pictures of the real button must match it pixel for pixel.
        ApplyButtonSkin(&expected, skin.strip, skin.width, 30);
        auto* button = control<PictureButton>(skin.button);
        for (ButtonState state : {ButtonState::Normal, ButtonState::Hover, ButtonState::Pressed,
                                  ButtonState::Disabled}) {
            const QImage picture = button->picture(state).toImage();
            EXPECT_EQ(picture.size(), QSize(skin.width, 30)) << skin.button;
            EXPECT_EQ(picture, expected.picture(state).toImage()) << skin.button;
        }
    }
}

TEST_F(MainWindowTest, MenuOpensTheSettingsWhoseSaveNamesTheNextBubbles) {
    Open();
    // The filler reports whether the dialog that the menu opened was modal and was saved with the
    // name it was given.
    test::SettingsFiller filler(QString::fromUtf8("小红"));
    QTest::mouseClick(control<PictureButton>("MenuButton"), Qt::LeftButton);
    EXPECT_TRUE(filler.saved());
    EXPECT_TRUE(filler.wasModal());
    // After the save, the new nickname reaches App() in GBK, the next robot bubble and the title.
    EXPECT_EQ(App().BotNickname, Utf8ToGbk("小红"));
    settle();
    EXPECT_EQ(evaluateString("document.querySelector('#msgs .msg.robot .msg-left')"
                             ".getAttribute('worker')"),
              QString::fromUtf8("小红"));
    EXPECT_EQ(window->titleLabel()->text(), QString::fromUtf8("小红(在线)"));
}

struct DragRow {
    const char* name;
    // One drag start point, and whether dragging from there moves the window.
    QPoint at;  // in the window
    bool moves;
};

class DragOnTheMainWindow : public MainWindowTest, public ::testing::WithParamInterface<DragRow> {};

TEST_P(DragOnTheMainWindow, MovesItOnlyByItsBackgroundLabelsAndShapeBoxes) {
    const DragRow& row = GetParam();
    Open();
    QWindow* handle = window->windowHandle();
    const QPoint before = window->pos();
    const QPoint delta(-50, -30);
    // Events go to the QWindow handle, so the points are window coordinates, as in the rows.
    QTest::mousePress(handle, Qt::LeftButton, {}, row.at);
    QTest::mouseMove(handle, row.at + QPoint(5, 5));
    // Once the window follows the pointer, the pointer stays over the press point.
    const QPoint followed = row.moves ? QPoint(5, 5) : QPoint();
    QTest::mouseMove(handle, row.at + delta - followed);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, row.moves ? row.at : row.at + delta);
    // Example for TitleStrip: press at (100, 15), move to (105, 20), then to (45, -20), release at
    // (100, 15). The window ends up moved by (-50, -30). For rows that don't move, the pointer
    // goes to at+delta and is released there, with the window still in place.
    EXPECT_EQ(window->pos(), row.moves ? before + delta : before);
}

// The background strips, the separator and the shape box start a move. The input box, the send
// button and the chat page do not.
INSTANTIATE_TEST_SUITE_P(Places, DragOnTheMainWindow,
                         ::testing::Values(DragRow{"TitleStrip", QPoint(100, 15), true},
                                           DragRow{"StripAboveTheInputBox", QPoint(300, 290), true},
                                           DragRow{"Separator", QPoint(300, 301), true},
                                           DragRow{"BottomStripBesideTheButtons", QPoint(200, 410),
                                                   true},
                                           DragRow{"InputBox", QPoint(100, 340), false},
                                           DragRow{"SendButton", QPoint(520, 410), false},
                                           DragRow{"ChatPage", QPoint(100, 100), false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tavelo
