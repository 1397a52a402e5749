// The settings window: filled from chat.ini, the focus frames, the checked save, and the
// ways of closing it without saving.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "MessageBoxAnswer.h"
#include "answer/TextCodecs.h"
#include "decor/WindowShadow.h"
#include "platform/FileSystem.h"
#include "settings/AppState.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsWindow.h"
#include "support/FileLimits.h"
#include "support/TempDir.h"
#include "support/Utf16LeFile.h"
#include "toolkit/ColourButton.h"
#include "toolkit/PictureButton.h"
#include "toolkit/QtText.h"
#include "toolkit/ShapeBox.h"

namespace tavelo {
namespace {

using test::AnswerNextMessageBox;
using test::ReadFileBytes;
using test::ShownMessage;
using test::TempDir;
using test::Utf16LeFile;
using test::WriteFileBytes;

// A ceiling for the window waits; each returns as soon as its condition holds.
constexpr int kTimeoutMs = 30000;
// kSilver is the frame colour of unfocused boxes and kBlue that of the focused one.
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kBlue(0x00, 0x88, 0xFF);

class SettingsWindowTest : public ::testing::Test {
protected:
    // chat.ini is looked for in the temporary run directory. The program-wide texts are set to
    // known values each time, because App() is shared by all tests and ExpectTextsUntouched
    // compares against them.
    void SetUp() override {
        OverrideRunDirectory(dir_.path().string());
        App().BotNickname = "bot before";
        App().BotAvatarUrl = "http://before/bot.png";
        App().OwnAvatarUrl = "http://before/own.png";
    }

    // Deleting through the QPointer does nothing if the window already destroyed itself on
    // closing. The run directory is given back before dir_ is removed.
    void TearDown() override {
        delete window_;
        OverrideRunDirectory("");
    }

    // A new settings window, shown and active.
    void Open() {
        // The window has no parent. It is deleted either by its own closing, which WaitUntilClosed
        // observes, or by TearDown.
        window_ = new SettingsWindow;
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_, kTimeoutMs));
    }

    // Looks a box up by its object name.
    QLineEdit* Box(const char* name) const { return window_->findChild<QLineEdit*>(name); }
    QString BoxText(const char* name) const { return Box(name)->text(); }

    // Test values are GBK bytes, like the program's texts. They are converted to QString and set
    // without key events.
    void Type(const char* box, const std::string& gbk) const { Box(box)->setText(ToQString(gbk)); }

    // click() emits the button's signal without any mouse event.
    void ClickSave() const { window_->findChild<ColourButton*>("SaveButton")->click(); }

    // Waits for the window to be destroyed, not merely hidden, because only destruction nulls the
    // QPointer.
    bool WaitUntilClosed() const {
        return QTest::qWaitFor([this] { return window_.isNull(); }, kTimeoutMs);
    }

    void ExpectTextsUntouched() const {
        EXPECT_EQ(App().BotNickname, "bot before");
        EXPECT_EQ(App().BotAvatarUrl, "http://before/bot.png");
        EXPECT_EQ(App().OwnAvatarUrl, "http://before/own.png");
    }

    // file_ is initialised from dir_, so dir_ must stay declared before it.
    TempDir dir_;
    std::filesystem::path file_ = dir_ / "chat.ini";
    QPointer<SettingsWindow> window_;
};

// With no chat.ini present, all four boxes are empty.
TEST_F(SettingsWindowTest, WithoutChatIniAllBoxesAreEmpty) {
    Open();
    for (const char* box : {"NicknameBox", "BotAvatarBox", "OwnAvatarBox", "SmartReplyBox"}) {
        EXPECT_EQ(BoxText(box), "") << box;
    }
}

// The boxes show the GBK values in the file rather than the program's "before" texts. name1 feeds
// the nickname, name2 the bot's avatar and name3 your own.
TEST_F(SettingsWindowTest, BoxesShowTheFileNotTheProgramsTexts) {
    WriteFileBytes(file_, "[pz]\r\nname1=" + Utf8ToGbk("小柠") +
                              "\r\nname2=http://file/bot.png\r\nname3=\r\n");
    Open();
    EXPECT_EQ(BoxText("NicknameBox"), QString::fromUtf8("小柠"));
    EXPECT_EQ(BoxText("BotAvatarBox"), "http://file/bot.png");
    EXPECT_EQ(BoxText("OwnAvatarBox"), "");
}

// A chat.ini that Windows' Notepad saved as "Unicode": its Chinese values fill the boxes, and
// a save writes the new ones into it as UTF-16LE again, the euro sign among them, leaving its
// other section as it was.
TEST_F(SettingsWindowTest, Utf16FileIsEditedInPlace) {
    // UTF-16LE text with a second section whose name, key and value are Chinese.
    WriteFileBytes(file_, Utf16LeFile(u"[pz]\r\nname1=小柠\r\nname2=http://file/机器人.png\r\n"
                                      u"name3=\r\n[备注]\r\n键=值\r\n"));
    Open();
    EXPECT_EQ(BoxText("NicknameBox"), QString::fromUtf8("小柠"));
    EXPECT_EQ(BoxText("BotAvatarBox"), QString::fromUtf8("http://file/机器人.png"));
    EXPECT_EQ(BoxText("OwnAvatarBox"), "");

    Box("NicknameBox")->setText(QString::fromUtf8("柠檬€"));
    Box("OwnAvatarBox")->setText(QString::fromUtf8("http://a/我.png"));
    ClickSave();

    // The whole file is compared byte for byte: name1 and name3 are replaced, while name2, the
    // line endings and the [备注] section stay unchanged.
    EXPECT_EQ(ReadFileBytes(file_),
              Utf16LeFile(u"[pz]\r\nname1=柠檬€\r\nname2=http://file/机器人.png\r\n"
                          u"name3=http://a/我.png\r\n[备注]\r\n键=值\r\n"));
    // The program's text holds GBK bytes, and ReadSetting reads the same bytes back from the
    // UTF-16 file.
    EXPECT_EQ(App().BotNickname, Utf8ToGbk("柠檬€"));
    EXPECT_EQ(ReadSetting("name1"), Utf8ToGbk("柠檬€"));
    EXPECT_TRUE(WaitUntilClosed());
}

// Nickname and avatars are GBK bytes.
struct AcceptedCase {
    const char* name;
    std::string nickname, botAvatar, ownAvatar;
};

void PrintTo(const AcceptedCase& row, std::ostream* os) {
    *os << row.name;
}

class AcceptedSaveTest : public SettingsWindowTest,
                         public ::testing::WithParamInterface<AcceptedCase> {};

// The file holds another section with its own name1. The save leaves it alone and appends a [pz]
// section, so keys are matched within their section.
TEST_P(AcceptedSaveTest, UpdatesTheTextsWritesTheFileAndCloses) {
    const AcceptedCase& c = GetParam();
    WriteFileBytes(file_, "[other]\r\nname1=keep\r\n");
    Open();
    Type("NicknameBox", c.nickname);
    Type("BotAvatarBox", c.botAvatar);
    Type("OwnAvatarBox", c.ownAvatar);
    ClickSave();

    EXPECT_EQ(App().BotNickname, c.nickname);
    EXPECT_EQ(App().BotAvatarUrl, c.botAvatar);
    EXPECT_EQ(App().OwnAvatarUrl, c.ownAvatar);
    EXPECT_EQ(ReadFileBytes(file_), "[other]\r\nname1=keep\r\n[pz]\r\nname1=" + c.nickname +
                                        "\r\nname2=" + c.botAvatar + "\r\nname3=" + c.ownAvatar +
                                        "\r\n");
    // Attributes are checked only where the file system can store them.
    if (test::UserAttributesWork(dir_.path())) {
        EXPECT_EQ(GetFileAttributes(SettingsFilePath()), 0x26u);
    }
    EXPECT_TRUE(WaitUntilClosed());
}

// The rows cover empty avatars, http anywhere in the text ("see http here", "xhttpx") and an empty
// nickname, all accepted. Acceptance therefore tests for lowercase "http" as a substring, not as
// the leading scheme.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptedSaveTest,
    ::testing::Values(AcceptedCase{"plain_addresses", Utf8ToGbk("小柠"), "http://a/bot.png",
                                   "http://a/me.png"},
                      AcceptedCase{"secure_scheme", "Bot", "https://a/bot.png", "https://a/me.png"},
                      AcceptedCase{"both_avatars_empty", "Bot", "", ""},
                      AcceptedCase{"http_in_the_middle", "", "see http here", "xhttpx"},
                      AcceptedCase{"empty_nickname", "", "http://a", ""}),
    [](const auto& row) { return std::string(row.param.name); });

struct RejectedCase {
    const char* name;
    std::string botAvatar, ownAvatar;
};

void PrintTo(const RejectedCase& row, std::ostream* os) {
    *os << row.name;
}

class RejectedSaveTest : public SettingsWindowTest,
                         public ::testing::WithParamInterface<RejectedCase> {};

// The next message box is answered and recorded. After it, the file and the program's texts are
// unchanged, and the window stays open with the typed values still in its boxes.
TEST_P(RejectedSaveTest, ShowsTheMessageAndChangesNothing) {
    const RejectedCase& c = GetParam();
    const std::string before = "[pz]\r\nname1=old\r\n";
    WriteFileBytes(file_, before);
    Open();
    Type("NicknameBox", "new nickname");
    Type("BotAvatarBox", c.botAvatar);
    Type("OwnAvatarBox", c.ownAvatar);

    std::optional<ShownMessage> shown;
    const auto watch = AnswerNextMessageBox(shown);
    ClickSave();

    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->text, QString::fromUtf8("头像请输入网址！"));
    EXPECT_EQ(shown->title, QString::fromUtf8("信息："));
    EXPECT_EQ(shown->icon, QMessageBox::NoIcon);
    EXPECT_EQ(shown->buttons, 1);

    EXPECT_EQ(ReadFileBytes(file_), before);
    ExpectTextsUntouched();
    ASSERT_FALSE(window_.isNull());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(BoxText("NicknameBox"), "new nickname");
    EXPECT_EQ(BoxText("BotAvatarBox"), ToQString(c.botAvatar));
    EXPECT_EQ(BoxText("OwnAvatarBox"), ToQString(c.ownAvatar));
}

// Rejected are a missing "http", upper case, another scheme, a wrong own avatar alone, and both
// avatars wrong, which still gives a single message.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedSaveTest,
    ::testing::Values(RejectedCase{"no_address", "my bot", ""},
                      RejectedCase{"upper_case_letters", "HTTP://A/BOT.PNG", ""},
                      RejectedCase{"other_scheme", "ftp://a/bot.png", ""},
                      RejectedCase{"own_avatar_checked_too", "", "ftp://a/me.png"},
                      RejectedCase{"both_wrong_one_message", "bot", "me"},
                      // 0x81 0x68 is one character whose second byte is "h".
                      RejectedCase{"letters_across_a_character", "\x81\x68ttp://a", ""}),
    [](const auto& row) { return std::string(row.param.name); });

struct CloseCase {
    const char* name;
    std::function<void(SettingsWindow*)> close;
};

void PrintTo(const CloseCase& row, std::ostream* os) {
    *os << row.name;
}

class CloseWithoutSavingTest : public SettingsWindowTest,
                               public ::testing::WithParamInterface<CloseCase> {};

// The typed values would pass the check, so only the way of closing keeps them from being saved.
TEST_P(CloseWithoutSavingTest, LeavesFileAndTextsAsTheyWere) {
    const std::string before = "[pz]\r\nname1=old\r\n";
    WriteFileBytes(file_, before);
    Open();
    Type("NicknameBox", "new");
    Type("BotAvatarBox", "http://new");
    GetParam().close(window_);

    EXPECT_TRUE(WaitUntilClosed());
    EXPECT_EQ(ReadFileBytes(file_), before);
    ExpectTextsUntouched();
}

// Closing by the cross, by Escape in a box, and by the cross after a minimise click that has no
// effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseWithoutSavingTest,
    ::testing::Values(
        CloseCase{"cross",
                  [](SettingsWindow* window) {
                      QTest::mouseClick(window->findChild<PictureButton*>("SettingsCloseButton"),
                                        Qt::LeftButton);
                  }},
        CloseCase{"escape",
                  [](SettingsWindow* window) {
                      QTest::keyClick(window->findChild<QLineEdit*>("NicknameBox"), Qt::Key_Escape);
                  }},
        CloseCase{"minimise_button_does_nothing_then_cross",
                  [](SettingsWindow* window) {
                      QTest::mouseClick(window->findChild<PictureButton*>("SettingsMinimizeButton"),
                                        Qt::LeftButton);
                      // Qt keeps a minimised window visible: ask both.
                      EXPECT_TRUE(window->isVisible());
                      EXPECT_FALSE(window->isMinimized());
                      // click() closes the window even without a mouse event.
                      window->findChild<PictureButton*>("SettingsCloseButton")->click();
                  }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsWindowTest, SaveThatCannotWriteKeepsTheNewValuesForTheRun) {
    // A read-only file refuses the writes; the marking that follows them lifts read-only.
    const std::string before = "[pz]\r\nname1=old\r\nname2=http://old\r\n";
    WriteFileBytes(file_, before);
    // Makes chat.ini read-only before the window opens.
    SetFileAttributes(SettingsFilePath(), kFileReadOnly);
    Open();
    Type("NicknameBox", "new");
    Type("BotAvatarBox", "http://new");
    Type("SmartReplyBox", "http://127.0.0.1:8080/v1");
    ClickSave();
    // The failed write still closes the window.
    ASSERT_TRUE(WaitUntilClosed());

    // The program keeps the new texts for this run, while the file keeps its old bytes.
    EXPECT_EQ(App().BotNickname, "new");
    EXPECT_EQ(App().BotAvatarUrl, "http://new");
    EXPECT_EQ(ReadFileBytes(file_), before);

    // A reopened window reads the file again, so the boxes show the old values, and the
    // smart-reply address typed before is not there.
    Open();
    EXPECT_EQ(BoxText("NicknameBox"), "old");
    EXPECT_EQ(BoxText("BotAvatarBox"), "http://old");
    EXPECT_EQ(BoxText("SmartReplyBox"), "");
}

// The box of each entry of FocusFrames, in order; the fifth entry has none.
constexpr const char* kFramedBoxes[] = {"NicknameBox", "BotAvatarBox", "OwnAvatarBox",
                                        "SmartReplyBox"};

// Each of the first four frames is a child of the window, exactly 1 pixel larger than its box on
// every side, and earlier among the children, so it is painted behind the box. The boxes draw no
// frame of their own. The fifth entry exists but is hidden.
TEST_F(SettingsWindowTest, FramesSitOnePixelAroundTheirBoxesBehindThem) {
    Open();
    const auto& frames = App().FocusFrames;
    for (std::size_t i = 0; i < 4; ++i) {
        QLineEdit* box = Box(kFramedBoxes[i]);
        ASSERT_FALSE(frames[i].isNull());
        EXPECT_EQ(frames[i]->parentWidget(), window_.data());
        EXPECT_TRUE(frames[i]->isVisible());
        EXPECT_EQ(frames[i]->geometry(), box->geometry().adjusted(-1, -1, 1, 1));
        EXPECT_FALSE(box->hasFrame());
        const QObjectList& siblings = window_->children();
        EXPECT_LT(siblings.indexOf(frames[i]), siblings.indexOf(box)) << "frame behind its box";
    }
    ASSERT_FALSE(frames[4].isNull());
    EXPECT_FALSE(frames[4]->isVisible());
}

// The frames are children of the window and are destroyed with it, so each opening must create and
// record new ones.
TEST_F(SettingsWindowTest, EveryOpeningMakesFreshFrames) {
    Open();
    const QPointer<ShapeBox> first = App().FocusFrames[0];
    window_->close();
    ASSERT_TRUE(WaitUntilClosed());
    EXPECT_TRUE(first.isNull()) << "the frames go with their window";

    Open();
    for (const auto& frame : App().FocusFrames) {
        ASSERT_FALSE(frame.isNull());
        EXPECT_EQ(frame->parentWidget(), window_.data());
    }
}

// The focus moves by setFocus, then Tab, then a mouse click. After each move only the focused
// box's frame is blue and the other three are silver.
TEST_F(SettingsWindowTest, OnlyTheFocusedBoxHasTheBlueFrame) {
    Open();
    const auto expectBlueOnly = [this](int focused) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(App().FocusFrames[i]->lineColour(), i == focused ? kBlue : kSilver)
                << kFramedBoxes[i] << " while " << kFramedBoxes[focused] << " has the focus";
        }
    };
    Box("BotAvatarBox")->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Box("BotAvatarBox")->hasFocus(); }, kTimeoutMs));
    expectBlueOnly(1);

    QTest::keyClick(Box("BotAvatarBox"), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Box("OwnAvatarBox")->hasFocus(); }, kTimeoutMs));
    expectBlueOnly(2);

    QTest::mouseClick(Box("SmartReplyBox"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Box("SmartReplyBox")->hasFocus(); }, kTimeoutMs));
    expectBlueOnly(3);
}

// ink is the glyph's colour for the given state.
struct PictureCase {
    const char* name;
    const char* button;
    ButtonState state;
    QColor ink;
};

void PrintTo(const PictureCase& row, std::ostream* os) {
    *os << row.name;
}

class ButtonPictureTest : public SettingsWindowTest,
                          public ::testing::WithParamInterface<PictureCase> {};

// Each picture is 30×30. The centre (15,15) is on the glyph, and both corners are white ground.
TEST_P(ButtonPictureTest, GlyphInItsStateColourOnWhite) {
    const PictureCase& c = GetParam();
    Open();
    const QImage picture = window_->findChild<PictureButton*>(c.button)->picture(c.state).toImage();
    ASSERT_EQ(picture.size(), QSize(30, 30));
    // The middle lies on the glyph (on both strokes of the cross); the corners are ground.
    EXPECT_EQ(picture.pixelColor(15, 15), c.ink);
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(29, 29), QColor(Qt::white));
}

// The disabled pictures use the same ink as the normal ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonPictureTest,
    ::testing::Values(
        PictureCase{"cross_normal", "SettingsCloseButton", ButtonState::Normal, QColor(0x2C6ED5)},
        PictureCase{"cross_hover", "SettingsCloseButton", ButtonState::Hover, QColor(0xFFB2B2)},
        PictureCase{"cross_pressed", "SettingsCloseButton", ButtonState::Pressed, QColor(0xFF3333)},
        PictureCase{"cross_disabled", "SettingsCloseButton", ButtonState::Disabled,
                    QColor(0x2C6ED5)},
        PictureCase{"bar_normal", "SettingsMinimizeButton", ButtonState::Normal, QColor(0x2C6ED5)},
        PictureCase{"bar_hover", "SettingsMinimizeButton", ButtonState::Hover, QColor(0x7F7F7F)},
        PictureCase{"bar_pressed", "SettingsMinimizeButton", ButtonState::Pressed,
                    QColor(0x33B3ED)},
        PictureCase{"bar_disabled", "SettingsMinimizeButton", ButtonState::Disabled,
                    QColor(0x2C6ED5)}),
    [](const auto& row) { return std::string(row.param.name); });

// All three colours of the save button are the same accent, so it does not change on hover or
// focus. Its text has two spaces.
TEST_F(SettingsWindowTest, CreationGivesTheShadowAndTheAccentColour) {
    Open();
    EXPECT_NE(ShadowOf(window_), nullptr);
    auto* save = window_->findChild<ColourButton*>("SaveButton");
    const QColor accent(0x46, 0xB1, 0xF2);
    EXPECT_EQ(save->normalColour(), accent);
    EXPECT_EQ(save->hotColour(), accent);
    EXPECT_EQ(save->focusColour(), accent);
    EXPECT_EQ(save->text(), QString::fromUtf8("保  存"));
}

}  // namespace
}  // namespace tavelo
