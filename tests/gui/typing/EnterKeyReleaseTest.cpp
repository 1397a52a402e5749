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

}  // namespace
}  // namespace tavelo::test
