// Chinese typed through a real input method: IBus or fcitx5 with pinyin, driven by key
// presses through the X server. Pinyin composed and committed lands in the chat window's
// input box and in the settings window's boxes, is sent as code page 936, and an Enter that
// ends a composition keeps the draft.
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include "ChatWindowFixture.h"
#include "TypingDesktop.h"
#include "answer/TextCodecs.h"
#include "app/MainWindow.h"
#include "settings/SettingsWindow.h"
#include "support/PageProbe.h"
#include "toolkit/KeyEditBox.h"

namespace tavelo::test {
namespace {

using namespace std::chrono_literals;

// Follows the composition that the input method shows in one widget.
class CompositionWatch : public QObject {
public:
    explicit CompositionWatch(QWidget& widget) { widget.installEventFilter(this); }

    const QString& preedit() const { return preedit_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::InputMethod) {
            preedit_ = static_cast<QInputMethodEvent*>(event)->preeditString();
        }
        return false;
    }

private:
    QString preedit_;
};

class InputMethod : public ChatWindowFixture {
protected:
    void SetUp() override {
        if (!Desktop().HasInputMethod()) {
            if (Desktop().InputMethodMissing()) {
                GTEST_SKIP() << Desktop().InputMethodProblem();
            }
            FAIL() << Desktop().InputMethodProblem();
        }
        ChatWindowFixture::SetUp();
    }

    // Selects the pinyin engine for the focused `widget` and waits until it composes: its
    // first start takes a while, and keys typed before then would arrive as plain letters.
    static void WaitForTheEngine(QWidget& widget, const std::function<QString()>& text) {
        CompositionWatch watch(widget);
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < deadline) {
            ASSERT_TRUE(Desktop().SelectPinyin());
            ASSERT_TRUE(TypingDesktop::Xdotool({"type", "a"}));
            WaitUntil([&] { return !watch.preedit().isEmpty() || !text().isEmpty(); }, 10s);
            const bool composed = !watch.preedit().isEmpty();
            // Takes the composed letter back, or the plain one that got through.
            ASSERT_TRUE(TypingDesktop::Xdotool({"key", "BackSpace"}));
            ASSERT_TRUE(
                WaitUntil([&] { return watch.preedit().isEmpty() && text().isEmpty(); }, 30s));
            if (composed) {
                return;
            }
        }
        FAIL() << "the pinyin engine never composed";
    }

    // Types `pinyin` and waits until the engine shows its first candidate, `shown`, as the
    // composition.
    static void Compose(QWidget& widget, const QString& pinyin, const QString& shown) {
        CompositionWatch watch(widget);
        ASSERT_TRUE(TypingDesktop::Xdotool({"type", pinyin}));
        // IBus's pinyin shows the candidate, fcitx5's the syllables.
        ASSERT_TRUE(WaitUntil([&] {
            return watch.preedit() == shown ||
                   QString(watch.preedit()).remove(' ').remove('\'') == pinyin;
        })) << watch.preedit().toStdString();
    }

    // Composes `pinyin` in the input box and commits its first candidate with Space.
    void ComposeAndCommit(const QString& pinyin, const QString& shown,
                          const std::string& boxAfter) {
        Compose(inputBox(), pinyin, shown);
        ASSERT_TRUE(TypingDesktop::Xdotool({"key", "space"}));
        ASSERT_TRUE(WaitUntil([&] { return BoxText() == boxAfter && !inputBox().composing(); }))
            << BoxText();
    }

    void ReadyTheEngine() {
        WaitForTheEngine(inputBox(), [this] { return QString::fromStdString(BoxText()); });
    }
};

TEST_F(InputMethod, CommittedPinyinIsSentAsChinese) {
    ASSERT_NO_FATAL_FAILURE(ReadyTheEngine());
    const QRect cursorAtStart = QGuiApplication::inputMethod()->cursorRectangle().toRect();

    ASSERT_NO_FATAL_FAILURE(Compose(inputBox(), "nihao", "你好"));
    EXPECT_TRUE(inputBox().composing());
    // The candidate window stands at the text cursor, in the box.
    const QRect box(inputBox().mapTo(window_.get(), QPoint(0, 0)), inputBox().size());
    const QRect composing = QGuiApplication::inputMethod()->cursorRectangle().toRect();
    EXPECT_TRUE(box.contains(composing.center())) << composing.x() << "," << composing.y();

    ASSERT_TRUE(TypingDesktop::Xdotool({"key", "space"}));
    ASSERT_TRUE(WaitUntil([&] { return BoxText() == "你好"; })) << BoxText();
    // and follows the text cursor behind the committed characters.
    const QRect committed = QGuiApplication::inputMethod()->cursorRectangle().toRect();
    EXPECT_GT(committed.left(), cursorAtStart.left());
    EXPECT_EQ(committed.top(), cursorAtStart.top());
    ASSERT_TRUE(TypingDesktop::Xdotool({"key", "Return"}));

    EXPECT_EQ(BubblesWhenThereAre(2), (std::vector<std::string>{"你好", "ok"}));
    EXPECT_EQ(Questions(), std::vector<std::string>{EncodedQuestion(Utf8ToGbk("你好"))});
    // The key was let go while the answer was awaited; once the exchange is done, the
    // release takes the send's line break away.
    EXPECT_TRUE(WaitUntil([&] { return BoxText().empty(); })) << BoxText();
}

TEST_F(InputMethod, EnterThatEndsACompositionKeepsTheDraft) {
    ASSERT_NO_FATAL_FAILURE(ReadyTheEngine());
    ASSERT_NO_FATAL_FAILURE(ComposeAndCommit("nihao", "你好", "你好"));
    ASSERT_NO_FATAL_FAILURE(Compose(inputBox(), "shijie", "世界"));
    std::vector<int> keys;
    QObject::connect(&inputBox(), &KeyEditBox::keyReleased, &inputBox(),
                     [&](int keyCode, int) { keys.push_back(keyCode); });

    // The input method takes the press; its release still comes through to the box.
    ASSERT_TRUE(TypingDesktop::Xdotool({"key", "Return"}));
    ASSERT_TRUE(WaitUntil([&] { return !inputBox().composing(); }));
    // A key the input method passes on, to know that everything before it has arrived.
    ASSERT_TRUE(TypingDesktop::Xdotool({"key", "End"}));
    ASSERT_TRUE(WaitUntil([&] { return !keys.empty() && keys.back() == 35; }));

    EXPECT_EQ(BoxText(), "你好shijie");
    EXPECT_EQ(Bubbles(), std::vector<std::string>{});
    EXPECT_EQ(Questions(), std::vector<std::string>{});

    // Once nothing is being composed, Enter sends as always.
    ASSERT_TRUE(TypingDesktop::Xdotool({"key", "Return"}));
    EXPECT_EQ(BubblesWhenThereAre(2), (std::vector<std::string>{"你好shijie", "ok"}));
    EXPECT_EQ(Questions(), std::vector<std::string>{EncodedQuestion(Utf8ToGbk("你好shijie"))});
}

TEST_F(InputMethod, CommittedPinyinFillsASettingsBox) {
    QPointer<SettingsWindow> settings = new SettingsWindow;
    settings->show();
    auto* nickname = settings->findChild<QLineEdit*>("NicknameBox");
    ASSERT_NO_FATAL_FAILURE(Focus(*nickname));
    ASSERT_NO_FATAL_FAILURE(WaitForTheEngine(*nickname, [&] { return nickname->text(); }));

    ASSERT_NO_FATAL_FAILURE(Compose(*nickname, "nihao", "你好"));
    ASSERT_TRUE(TypingDesktop::Xdotool({"key", "space"}));
    EXPECT_TRUE(WaitUntil([&] { return nickname->text() == "你好"; }))
        << nickname->text().toStdString();
    delete settings;
}

}  // namespace
}  // namespace tavelo::test
