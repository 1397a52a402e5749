// Enter with and without Ctrl and Shift in the chat window's input box, pressed and let go
// through the X server in every order a hand may use: the keys the box sees carry the
// modifiers that are really held at each moment. A release never erases a draft that was
// not sent, and a release after a send takes away the line break the send left.
#include <QObject>
#include <QStringList>

#include "ChatWindowFixture.h"
#include "TypingDesktop.h"
#include "support/PageProbe.h"
#include "toolkit/KeyEditBox.h"

namespace tavelo::test {
namespace {

struct EnterRow {
    const char* name;
    QStringList keys;  // "+Key" presses the key, "-Key" lets it go
    bool sends;
    std::string boxAfter;  // what the box holds once every key is up
};

void PrintTo(const EnterRow& row, std::ostream* os) {
    *os << row.name;
}

class EnterKeyRelease : public ChatWindowFixture, public ::testing::WithParamInterface<EnterRow> {};

TEST_P(EnterKeyRelease, SendsOrKeepsTheDraft) {
    const EnterRow& row = GetParam();
    int enterReleases = 0;
    QObject::connect(&inputBox(), &KeyEditBox::keyReleased, &inputBox(),
                     [&](int keyCode, int) { enterReleases += keyCode == 13 ? 1 : 0; });
    ASSERT_TRUE(TypingDesktop::Xdotool({"type", "draft"}));
    ASSERT_TRUE(WaitUntil([&] { return BoxText() == "draft"; })) << BoxText();

    for (const QString& key : row.keys) {
        const bool press = key.startsWith('+');
        ASSERT_TRUE(TypingDesktop::Xdotool({press ? "keydown" : "keyup", key.mid(1)}));
        if (key == "+Return") {
            // The press has been handled, the send included, once its line break is in.
            ASSERT_TRUE(WaitUntil([&] { return BoxText().ends_with('\n'); })) << BoxText();
        } else if (key == "-Return") {
            ASSERT_TRUE(WaitUntil([&] { return enterReleases == 1; }));
        }
    }

    EXPECT_EQ(BoxText(), row.boxAfter);
    if (row.sends) {
        EXPECT_EQ(BubblesWhenThereAre(2), (std::vector<std::string>{"draft", "ok"}));
        EXPECT_EQ(Questions(), std::vector<std::string>{EncodedQuestion("draft")});
    } else {
        EXPECT_EQ(Bubbles(), std::vector<std::string>{});
        EXPECT_EQ(Questions(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, EnterKeyRelease,
    ::testing::Values(
        EnterRow{"Enter", {"+Return", "-Return"}, true, ""},
        EnterRow{"CtrlEnterEnterUpFirst",
                 {"+Control_L", "+Return", "-Return", "-Control_L"},
                 false,
                 "draft\n"},
        EnterRow{"CtrlEnterCtrlUpFirst",
                 {"+Control_L", "+Return", "-Control_L", "-Return"},
                 false,
                 "draft\n"},
        EnterRow{
            "ShiftEnterEnterUpFirst", {"+Shift_L", "+Return", "-Return", "-Shift_L"}, true, ""},
        EnterRow{
            "ShiftEnterShiftUpFirst", {"+Shift_L", "+Return", "-Shift_L", "-Return"}, true, ""},
        EnterRow{"CtrlShiftEnterEnterUpFirst",
                 {"+Control_L", "+Shift_L", "+Return", "-Return", "-Shift_L", "-Control_L"},
                 true,
                 ""},
        EnterRow{"CtrlShiftEnterBothUpFirst",
                 {"+Control_L", "+Shift_L", "+Return", "-Control_L", "-Shift_L", "-Return"},
                 true,
                 ""},
        // Released with Ctrl alone still held, Enter is Ctrl+Enter: that release tidies
        // nothing, and the send's line break stays (the next send drops it).
        EnterRow{"CtrlShiftEnterShiftUpFirst",
                 {"+Control_L", "+Shift_L", "+Return", "-Shift_L", "-Return", "-Control_L"},
                 true,
                 "\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// A hand lets Enter go a moment after pressing it, long before the answer comes: the send's
// line break still goes away once the exchange is done, also when a second message is sent
// while the first answer is awaited.
class EnterAtHandSpeed : public ChatWindowFixture {
protected:
    // Presses and lets go of Enter at once, as a keyboard does.
    static void PressEnter() {
        ASSERT_TRUE(TypingDesktop::Xdotool({"keydown", "Return"}));
        ASSERT_TRUE(TypingDesktop::Xdotool({"keyup", "Return"}));
    }

    void SetUp() override {
        ChatWindowFixture::SetUp();
        QObject::connect(&inputBox(), &KeyEditBox::keyReleased, &inputBox(),
                         [this](int keyCode, int) { enterReleases_ += keyCode == 13 ? 1 : 0; });
    }

    int enterReleases_ = 0;
};

TEST_F(EnterAtHandSpeed, LetGoBeforeTheAnswerLeavesTheBoxEmpty) {
    ASSERT_TRUE(TypingDesktop::Xdotool({"type", "draft"}));
    ASSERT_TRUE(WaitUntil([&] { return BoxText() == "draft"; })) << BoxText();

    PressEnter();

    EXPECT_EQ(BubblesWhenThereAre(2), (std::vector<std::string>{"draft", "ok"}));
    ASSERT_TRUE(WaitUntil([&] { return enterReleases_ == 1; }));
    EXPECT_EQ(BoxText(), "");
    EXPECT_EQ(Questions(), std::vector<std::string>{EncodedQuestion("draft")});
}

TEST_F(EnterAtHandSpeed, SecondSendWhileTheFirstAnswerIsAwaitedLeavesTheBoxEmpty) {
    ASSERT_TRUE(TypingDesktop::Xdotool({"type", "one"}));
    ASSERT_TRUE(WaitUntil([&] { return BoxText() == "one"; })) << BoxText();
    // The keys wait in the X server while the test is not handling events, and reach the
    // window one after the other: the second message is typed and sent inside the first
    // exchange, long before its answer.
    PressEnter();
    ASSERT_TRUE(TypingDesktop::Xdotool({"type", "two"}));
    PressEnter();

    EXPECT_EQ(BubblesWhenThereAre(4).size(), 4u);
    ASSERT_TRUE(WaitUntil([&] { return enterReleases_ == 2; }));
    EXPECT_EQ(BoxText(), "");
    // The exchange nested in the first one asks first.
    EXPECT_EQ(Questions(),
              (std::vector<std::string>{EncodedQuestion("two"), EncodedQuestion("one")}));
}

}  // namespace
}  // namespace tavelo::test
