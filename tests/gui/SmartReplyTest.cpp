// The smart-reply box of the settings window and the smart-reply dialog, against the
// project's answer stand-in: the address box filled and saved, refused addresses, the model
// list, each outcome of 测试, the saved chat.ini, the key, the Tab order, a dialog closed
// while its test runs, and the whole way from 设置 to a model's answer in the chat.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MessageBoxAnswer.h"
#include "StandinService.h"
#include "answer/ChatHistory.h"
#include "answer/TextCodecs.h"
#include "app/MainWindow.h"
#include "platform/FileSystem.h"
#include "settings/AppState.h"
#include "settings/SettingsWindow.h"
#include "settings/SmartReplyDialog.h"
#include "support/HttpsTestServer.h"
#include "support/PageProbe.h"
#include "support/SessionBus.h"
#include "support/TempDir.h"
#include "support/UserHome.h"
#include "toolkit/ChatView.h"
#include "toolkit/ColourButton.h"
#include "toolkit/KeyEditBox.h"
#include "toolkit/PictureButton.h"
#include "toolkit/QtText.h"
#include "toolkit/ShapeBox.h"

namespace tavelo {
namespace {

using test::AnswerNextMessageBox;
using test::ReadFileBytes;
using test::ShownMessage;
using test::StandinService;
using test::WriteFileBytes;

// The upper bound for every wait; each wait ends as soon as its condition holds.
constexpr int kTimeoutMs = 30000;

// The Chinese texts in this file are UTF-8 literals, converted here so they compare with the
// widgets' QString text.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The file's permission bits.
std::filesystem::perms Permissions(const std::filesystem::path& path) {
    // Masking with perms::all keeps only the nine read/write/execute bits, so the check compares
    // exactly owner read and write.
    return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
}

// Every test here runs in a folder of its own, with no Secret Service on the session bus
// unless it brings up a bus of its own: the bus address leads nowhere, so the keyring
// answers "none" at once.
class SmartReplyTest : public ::testing::Test {
protected:
    // OverrideRunDirectory sends the program's chat.ini, which is file_, into the test's own
    // temporary folder. The bus address names a socket path that is never created.
    void SetUp() override {
        OverrideRunDirectory(dir_.path().string());
        home_.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home_ / "no-bus").string());
    }

    void TearDown() override {
        // QPointer turns null once a window has deleted itself on close, and deleting null does
        // nothing, so this works whether or not the test closed the window.
        delete settings_.data();
        delete dialog_.data();
        OverrideRunDirectory("");
    }

    void OpenSettings() {
        settings_ = new SettingsWindow;
        settings_->show();
        settings_->activateWindow();
        // The tests type keys and press Tab, which reach the window only once it is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings_, kTimeoutMs));
    }

    void OpenDialog(const std::string& address) {
        // Only the address comes from the caller; the dialog fills the model, key and timeout
        // itself, as the TimeoutBox showing 45 from chat.ini demonstrates.
        dialog_ = new SmartReplyDialog(ToQString(address));
        dialog_->show();
        dialog_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_, kTimeoutMs));
    }

    template <typename T>
    T* In(QWidget* window, const char* name) const {
        // A missing name is reported with that name as a failure, and null is returned, so a
        // renamed control points straight to its name.
        T* control = window->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QLineEdit* SettingsBox(const char* name) const { return In<QLineEdit>(settings_, name); }
    QLineEdit* DialogBox(const char* name) const { return In<QLineEdit>(dialog_, name); }
    QComboBox* ModelBox() const { return In<QComboBox>(dialog_, "ModelBox"); }
    // The text of a named label in the dialog, where the model list and test results are shown.
    QString Line(const char* name) const { return In<QLabel>(dialog_, name)->text(); }
    void Click(QWidget* window, const char* button) const {
        In<QAbstractButton>(window, button)->click();
    }

    // Waits until the label shows something other than its "working" text.
    bool WaitForLine(const char* name) const {
        return QTest::qWaitFor(
            [&] {
                const QString line = Line(name);
                // An empty label or one ending in the ellipsis, such as "正在测试…", still counts as
                // working.
                return !line.isEmpty() && !line.endsWith(U("…"));
            },
            kTimeoutMs);
    }

    bool WaitForModels() const {
        // The model list is filled asynchronously after the dialog opens, so a non-zero count
        // marks its arrival.
        return QTest::qWaitFor([this] { return ModelBox()->count() > 0; }, kTimeoutMs);
    }

    template <typename T>
    bool WaitUntilGone(const QPointer<T>& window) const {
        // Waits until the window has been deleted, not merely hidden. Saving closes and deletes
        // the window, and only after that is chat.ini read back.
        return QTest::qWaitFor([&] { return window.isNull(); }, kTimeoutMs);
    }

    test::TempDir dir_;
    // Declared after dir_, so the temporary folder already exists when this path is built from it.
    std::filesystem::path file_ = dir_ / "chat.ini";
    QPointer<SettingsWindow> settings_;
    QPointer<SmartReplyDialog> dialog_;
    test::UserHome home_;
};

// ---- The box in the settings window ----

TEST_F(SmartReplyTest, BoxShowsTheServiceAddressOfChatIni) {
    // Only the url of the [answer] section is shown in the box; the [pz] section beside it is
    // ignored.
    WriteFileBytes(file_, "[pz]\r\nname1=bot\r\n[answer]\r\nurl=http://127.0.0.1:8123/v1\r\n");
    OpenSettings();
    EXPECT_EQ(SettingsBox("SmartReplyBox")->text(), "http://127.0.0.1:8123/v1");
}

// The expected output shows three rules: the url is replaced in place, and the comment and other
// sections are kept byte for byte. The [pz] section, missing before, is appended at the end with
// name1 from the nickname box and empty name2 and name3.
TEST_F(SmartReplyTest, SaveWritesTheAddressBesideTheOtherValuesAndKeepsEveryOtherLine) {
    WriteFileBytes(file_,
                   "; mine\r\n[answer]\r\nurl=http://127.0.0.1:1/v1\r\nmodel=m\r\n"
                   "timeout=60\r\n[other]\r\nx=1\r\n");
    OpenSettings();
    SettingsBox("NicknameBox")->setText("bot");
    SettingsBox("SmartReplyBox")->setText("https://api.example.com/v1");
    Click(settings_, "SaveButton");
    ASSERT_TRUE(WaitUntilGone(settings_));
    EXPECT_EQ(ReadFileBytes(file_),
              "; mine\r\n[answer]\r\nurl=https://api.example.com/v1\r\nmodel=m\r\n"
              "timeout=60\r\n[other]\r\nx=1\r\n[pz]\r\nname1=bot\r\nname2=\r\nname3=\r\n");
}

TEST_F(SmartReplyTest, EmptiedBoxSavesTheBuiltInService) {
    WriteFileBytes(file_, "[answer]\r\nurl=http://127.0.0.1:1/v1\r\nmodel=m\r\n");
    OpenSettings();
    SettingsBox("SmartReplyBox")->clear();
    Click(settings_, "SaveButton");
    ASSERT_TRUE(WaitUntilGone(settings_));
    // An emptied box saves an empty url, which the test name calls the built-in service. The model
    // is kept and an empty timeout is added.
    EXPECT_EQ(ReadFileBytes(file_),
              "[answer]\r\nurl=\r\nmodel=m\r\ntimeout=\r\n[pz]\r\nname1=\r\n"
              "name2=\r\nname3=\r\n");
}

struct RefusedAddress {
    const char* name;
    const char* address;
};

void PrintTo(const RefusedAddress& row, std::ostream* os) {
    *os << row.name;
}

class RefusedAddressTest : public SmartReplyTest,
                           public ::testing::WithParamInterface<RefusedAddress> {
protected:
    // 保存 of `window` shows `message` (UTF-8) in a message box with OK only, writes nothing
    // (the file still holds `before`), and leaves the window open.
    void ExpectRefusedSave(QWidget* window, const char* message, const std::string& before) {
        // The window is watched through a QPointer: if saving closed and deleted it, the ASSERT
        // stops before isVisible reaches a deleted object.
        const QPointer<QWidget> alive = window;
        std::optional<ShownMessage> shown;
        // Kept in a named variable so it lives through the click below.
        const auto watch = AnswerNextMessageBox(shown);
        Click(window, "SaveButton");
        // Checked straight after the click, so the message box must have been shown and answered
        // within the click itself.
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->text, U(message));
        EXPECT_EQ(shown->title, U("信息："));
        EXPECT_EQ(shown->buttons, 1);
        EXPECT_EQ(ReadFileBytes(file_), before);
        ASSERT_FALSE(alive.isNull());
        EXPECT_TRUE(window->isVisible());
    }
};

TEST_P(RefusedAddressTest, SettingsSaveShowsTheMessageAndSavesNothing) {
    const std::string before = "[pz]\r\nname1=old\r\n";
    WriteFileBytes(file_, before);
    OpenSettings();
    SettingsBox("NicknameBox")->setText("new");
    SettingsBox("SmartReplyBox")->setText(GetParam().address);

    // The settings window and the dialog word the same refusal differently, naming 智能回复 and 服务地址
    // in turn.
    ExpectRefusedSave(settings_, "智能回复请输入 https 网址，或本机、局域网的 http 网址！", before);
    // The refused text stays in the box so the user can correct it.
    EXPECT_EQ(SettingsBox("SmartReplyBox")->text(), GetParam().address);
}

TEST_P(RefusedAddressTest, DialogSaveShowsTheMessageAndSavesNothing) {
    const std::string before = "[answer]\r\nurl=http://127.0.0.1:1/v1\r\nmodel=m\r\n";
    WriteFileBytes(file_, before);
    OpenDialog(GetParam().address);

    ExpectRefusedSave(dialog_, "服务地址请输入 https 网址，或本机、局域网的 http 网址！", before);
}

// Three kinds of refusal: plain http to a public host, a scheme other than http or https, and free
// text that is no address at all.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedAddressTest,
                         ::testing::Values(RefusedAddress{"plain_http_to_a_public_host",
                                                          "http://example.com/v1"},
                                           RefusedAddress{"ftp", "ftp://127.0.0.1/v1"},
                                           RefusedAddress{"not_an_address", "my model server"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SmartReplyTest, ButtonSitsRightOfTheBoxInsideTheWindowAndFollowsItInTabOrder) {
    OpenSettings();
    auto* button = In<PictureButton>(settings_, "SmartReplyButton");
    QLineEdit* box = SettingsBox("SmartReplyBox");
    // The box must keep its fixed place at (96, 176), 256 x 24.
    EXPECT_EQ(box->geometry(), QRect(96, 176, 256, 24)) << "the box keeps its place";
    // right() is the box's last pixel, so right() + 1 is the first pixel after it; the button must
    // start past even that.
    EXPECT_GT(button->geometry().left(), box->geometry().right() + 1) << "clear of the frame";
    EXPECT_LE(button->geometry().right(), 379);
    EXPECT_EQ(button->accessibleName(), U("智能回复设置"));
    EXPECT_FALSE(button->picture(ButtonState::Normal).isNull());

    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, kTimeoutMs));
    // The Tab order runs box, then button, then 保存.
    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }, kTimeoutMs));
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return In<QWidget>(settings_, "SaveButton")->hasFocus(); },
                                kTimeoutMs));
}

// ---- The dialog ----

TEST_F(SmartReplyTest, DialogListsTheModelsAndKeepsTheChosenOneEvenWhenUnlisted) {
    StandinService standin({"--models", "alpha,beta"});
    ASSERT_TRUE(standin.Ready());
    // chat.ini names the model mine, which the service does not list. The combo must still show it
    // as the current choice above the listed models.
    WriteFileBytes(file_,
                   "[answer]\r\nurl=" + standin.BaseUrl() + "\r\nmodel=mine\r\ntimeout=45\r\n");
    OpenDialog(standin.BaseUrl());
    EXPECT_EQ(DialogBox("AddressBox")->text(), ToQString(standin.BaseUrl()));
    EXPECT_EQ(DialogBox("TimeoutBox")->text(), "45");

    ASSERT_TRUE(WaitForModels());
    ASSERT_EQ(ModelBox()->count(), 2);
    EXPECT_EQ(ModelBox()->itemText(0), "alpha");
    EXPECT_EQ(ModelBox()->itemText(1), "beta");
    EXPECT_EQ(ModelBox()->currentText(), "mine");
    // An empty line under the list means it was fetched without trouble.
    EXPECT_EQ(Line("ModelListLine"), "");
}

TEST_F(SmartReplyTest, ListThatCannotBeHadSaysWhyInOneLineAndAHandTypedModelIsSaved) {
    // A port with nothing listening, so the connection is refused at once and the list fails
    // quickly.
    const int nothingListens = test::FreeLocalPort();
    const std::string address = "http://127.0.0.1:" + std::to_string(nothingListens) + "/v1";
    OpenDialog(address);
    ASSERT_TRUE(WaitForLine("ModelListLine"));
    EXPECT_EQ(Line("ModelListLine"), U("连不上服务：请检查地址和端口，以及服务是否已经启动"));
    EXPECT_EQ(ModelBox()->count(), 0);

    ModelBox()->setFocus();
    // The combo box is editable, so a model the service never listed can still be typed and saved.
    QTest::keyClicks(ModelBox()->lineEdit(), "qwen2.5:1.5b");
    Click(dialog_, "SaveButton");
    ASSERT_TRUE(WaitUntilGone(dialog_));
    // No key line is written and the timeout is empty, as both were left blank.
    EXPECT_EQ(ReadFileBytes(file_),
              "[answer]\r\nurl=" + address + "\r\nmodel=qwen2.5:1.5b\r\ntimeout=\r\n");
}

TEST_F(SmartReplyTest, ChangedAddressListsTheNewServicesModels) {
    StandinService first({"--models", "one"});
    StandinService second({"--models", "two,three"});
    ASSERT_TRUE(first.Ready() && second.Ready());
    OpenDialog(first.BaseUrl());
    ASSERT_TRUE(WaitForModels());
    EXPECT_EQ(ModelBox()->itemText(0), "one");

    DialogBox("AddressBox")->setText(ToQString(second.BaseUrl()));
    // setText does not emit editingFinished, so it is emitted by hand; finishing the edit is what
    // makes the dialog list the new service's models.
    emit DialogBox("AddressBox")->editingFinished();
    ASSERT_TRUE(QTest::qWaitFor([this] { return ModelBox()->count() == 2; }, kTimeoutMs));
    EXPECT_EQ(ModelBox()->itemText(0), "two");
}

TEST_F(SmartReplyTest, KeyTypedAfterARefusedListBringsTheModels) {
    // This service demands the key right-key, so the first listing, made without a key, is refused
    // with 401.
    StandinService standin({"--models", "alpha", "--key", "right-key"});
    ASSERT_TRUE(standin.Ready());
    OpenDialog(standin.BaseUrl());
    ASSERT_TRUE(WaitForLine("ModelListLine"));
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return Line("ModelListLine").contains("401"); }, kTimeoutMs))
        << Line("ModelListLine").toStdString();

    DialogBox("KeyBox")->setFocus();
    QTest::keyClicks(DialogBox("KeyBox"), "right-key");
    // As with the address, editingFinished on the key box triggers a new listing, now with the
    // key.
    emit DialogBox("KeyBox")->editingFinished();
    ASSERT_TRUE(QTest::qWaitFor([this] { return ModelBox()->count() == 1; }, kTimeoutMs));
    EXPECT_EQ(ModelBox()->itemText(0), "alpha");
    EXPECT_EQ(Line("ModelListLine"), "");
}

// One row of 测试: the service the test starts, what is typed, and the line to expect (its
// start, as the service's own words or the time taken may follow).
struct TestOutcome {
    const char* name;
    std::vector<std::string> standinFlags;
    std::string model;
    std::string key;
    std::string timeout;
    const char* lineStart;
    // Another address in place of the stand-in's; {} keeps the stand-in.
    std::function<std::string(const StandinService&, const test::HttpsTestServer&)> address;
};

void PrintTo(const TestOutcome& row, std::ostream* os) {
    *os << row.name;
}

class TestOutcomeTest : public SmartReplyTest, public ::testing::WithParamInterface<TestOutcome> {};

TEST_P(TestOutcomeTest, TestShowsTheOutcomeInOneLine) {
    const TestOutcome& row = GetParam();
    StandinService standin(row.standinFlags);
    ASSERT_TRUE(standin.Ready());
    // A local server that answers with JSON that is no chat completion.
    test::HttpsTestServer other{test::HttpsTestServer::Mode::kPlainHttp};
    other.SetReply({.headers = {{"Content-Type", "application/json"}}, .body = R"({"ok":true})"});
    const std::string address = row.address ? row.address(standin, other) : standin.BaseUrl();
    OpenDialog(address);
    ModelBox()->setEditText(ToQString(row.model));
    DialogBox("KeyBox")->setText(ToQString(row.key));
    // setText does not emit textEdited, so the key is announced as if the user had typed it.
    emit DialogBox("KeyBox")->textEdited(ToQString(row.key));
    DialogBox("TimeoutBox")->setText(ToQString(row.timeout));

    Click(dialog_, "TestButton");
    // Read straight after the click, before any reply: the working text is set within the click.
    EXPECT_EQ(Line("TestLine"), U("正在测试…"));
    ASSERT_TRUE(WaitForLine("TestLine"));
    const QString line = Line("TestLine");
    EXPECT_TRUE(line.startsWith(U(row.lineStart))) << line.toStdString();
    EXPECT_FALSE(line.contains('\n'));
    if (!row.key.empty()) {
        EXPECT_FALSE(line.contains(ToQString(row.key))) << "the key never shows";
    }
}

// Worked rows: timed_out has the service think for 4 s against a 1 s timeout. model_not_found asks
// a service that knows only its listed models for nosuch and gets 404. key_refused sends wrong-key
// where right-key is required and gets 401.
INSTANTIATE_TEST_SUITE_P(
    Cases, TestOutcomeTest,
    ::testing::Values(
        TestOutcome{"answered", {}, "standin", "", "", "服务回答了：你说的是：你好（用时 "},
        TestOutcome{"address_refused",
                    {},
                    "",
                    "",
                    "",
                    "服务地址不能使用",
                    [](const StandinService&, const test::HttpsTestServer&) {
                        return std::string("http://example.com/v1");
                    }},
        TestOutcome{"no_connection",
                    {},
                    "",
                    "",
                    "",
                    "连不上服务",
                    [](const StandinService&, const test::HttpsTestServer&) {
                        return "http://127.0.0.1:" + std::to_string(test::FreeLocalPort()) + "/v1";
                    }},
        TestOutcome{"key_refused",
                    {"--key", "right-key"},
                    "",
                    "wrong-key",
                    "",
                    "密钥被拒绝（HTTP 401）：Invalid API Key"},
        TestOutcome{"model_not_found",
                    {"--known-models-only"},
                    "nosuch",
                    "",
                    "",
                    "找不到模型或接口（HTTP 404）：model 'nosuch' not found"},
        TestOutcome{"timed_out", {"--think", "4"}, "", "", "1", "等待超时"},
        TestOutcome{"service_error",
                    {"--error", "out of memory"},
                    "",
                    "",
                    "",
                    "服务出错（HTTP 500）：out of memory"},
        TestOutcome{"not_a_chat_completion",
                    {},
                    "",
                    "",
                    "",
                    "服务的回复不是聊天回答",
                    [](const StandinService&, const test::HttpsTestServer& other) {
                        return other.Url("/v1");
                    }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SmartReplyTest, TimeOutBoxOutOfRangeIsRefusedByTestAndSave) {
    const std::string before = "[answer]\r\nurl=http://127.0.0.1:1/v1\r\n";
    WriteFileBytes(file_, before);
    OpenDialog("http://127.0.0.1:1/v1");
    // 301 is one above the allowed range of 1 to 300.
    DialogBox("TimeoutBox")->setText("301");
    Click(dialog_, "TestButton");
    // 测试 refuses at once in its line, without any request.
    EXPECT_EQ(Line("TestLine"), U("等待秒数请输入 1 到 300 的整数，或留空！"));

    std::optional<ShownMessage> shown;
    const auto watch = AnswerNextMessageBox(shown);
    Click(dialog_, "SaveButton");
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->text, U("等待秒数请输入 1 到 300 的整数，或留空！"));
    // 保存 shows the same text in a message box and leaves chat.ini byte for byte as it was.
    EXPECT_EQ(ReadFileBytes(file_), before);
}

TEST_F(SmartReplyTest, SaveWritesTheSectionAndWithoutAKeyringTheKeyGoesToChatIniPrivately) {
    StandinService standin({"--models", "alpha,beta"});
    ASSERT_TRUE(standin.Ready());
    WriteFileBytes(
        file_, "[pz]\r\nname1=bot\r\n[answer]\r\nurl=" + standin.BaseUrl() + "\r\nmodel=alpha\r\n");
    OpenDialog(standin.BaseUrl());
    ASSERT_TRUE(WaitForModels());
    // Index 1 is beta, the second model listed, replacing alpha from chat.ini.
    ModelBox()->setCurrentIndex(1);
    DialogBox("TimeoutBox")->setText("90");
    DialogBox("KeyBox")->setFocus();
    QTest::keyClicks(DialogBox("KeyBox"), "sk-typed");

    std::optional<ShownMessage> shown;
    const auto watch = AnswerNextMessageBox(shown);
    QString savedAddress;
    // The saved signal carries the address; the settings window gets the address the same way, as
    // DialogSaveGivesTheSettingsBoxTheAddress shows.
    QObject::connect(dialog_, &SmartReplyDialog::saved,
                     [&savedAddress](const QString& address) { savedAddress = address; });
    Click(dialog_, "SaveButton");
    ASSERT_TRUE(WaitUntilGone(dialog_));

    EXPECT_EQ(savedAddress, ToQString(standin.BaseUrl()));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->text, U("没有找到可用的密钥环，密钥已保存在 chat.ini 中，只有你能读取。"));
    // With no keyring on the bus, the key is appended to the [answer] section after the timeout,
    // and [pz] keeps its place first.
    EXPECT_EQ(ReadFileBytes(file_), "[pz]\r\nname1=bot\r\n[answer]\r\nurl=" + standin.BaseUrl() +
                                        "\r\nmodel=beta\r\ntimeout=90\r\nkey=sk-typed\r\n");
    // The file is left readable and writable by its owner only (mode 0600), as the message
    // promises.
    EXPECT_EQ(Permissions(file_),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SmartReplyTest, KeyInChatIniIsShownAndAnUntouchedKeyIsKeptAsItWas) {
    WriteFileBytes(file_, "[answer]\r\nurl=http://127.0.0.1:1/v1\r\nkey=sk-hand\r\nmodel=m\r\n");
    OpenDialog("http://127.0.0.1:1/v1");
    // The key is loaded after the dialog opens, so the test waits for it. It is shown but masked.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return DialogBox("KeyBox")->text() == "sk-hand"; }, kTimeoutMs));
    EXPECT_EQ(DialogBox("KeyBox")->echoMode(), QLineEdit::Password);
    ModelBox()->setEditText("n");

    std::optional<ShownMessage> shown;
    const auto watch = AnswerNextMessageBox(shown);
    Click(dialog_, "SaveButton");
    ASSERT_TRUE(WaitUntilGone(dialog_));
    // No keyring took it, so it stays where it was.
    EXPECT_EQ(ReadFileBytes(file_),
              "[answer]\r\nurl=http://127.0.0.1:1/v1\r\nkey=sk-hand\r\nmodel=n\r\ntimeout=\r\n");
}

TEST_F(SmartReplyTest, KeyNotYetReadIsLeftAloneBySave) {
    // The keyring's key would come only after the dialog's wait for it.
    test::SessionBus bus(test::SessionBus::Kind::kSilentKeyring);
    ASSERT_TRUE(bus.Ready());
    WriteFileBytes(file_, "[answer]\r\nurl=http://127.0.0.1:1/v1\r\nmodel=m\r\n");
    OpenDialog("http://127.0.0.1:1/v1");
    ModelBox()->setEditText("n");
    Click(dialog_, "SaveButton");
    // Nothing to store: the dialog closes at once, without waiting on the keyring.
    EXPECT_TRUE(dialog_.isNull() || !dialog_->isVisible());
    EXPECT_EQ(ReadFileBytes(file_),
              "[answer]\r\nurl=http://127.0.0.1:1/v1\r\nmodel=n\r\ntimeout=\r\n");

    // The bus stays up until the keyring's wait is over (a second dialog's model list comes
    // after its own wait, which began later), so that no lookup sees its bus go away.
    OpenDialog("http://127.0.0.1:1/v1");
    // WaitForLine ends once the second dialog's model list shows a final line, which keeps the bus
    // alive until then.
    EXPECT_TRUE(WaitForLine("ModelListLine"));
}

TEST_F(SmartReplyTest, DialogSaveGivesTheSettingsBoxTheAddress) {
    OpenSettings();
    SettingsBox("SmartReplyBox")->setText("http://127.0.0.1:9/v1");
    // The button runs the dialog modally: drive it from a timer.
    QTimer drive;
    bool seen = false;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<SmartReplyDialog*>(window);
            // The timer fires every 20 ms until the modal dialog ends; seen makes sure the dialog
            // is driven only once.
            if (dialog != nullptr && dialog->isVisible() && !seen) {
                seen = true;
                auto* address = dialog->findChild<QLineEdit*>("AddressBox");
                EXPECT_EQ(address->text(), "http://127.0.0.1:9/v1");
                address->setText("http://192.168.1.20:8080/v1");
                // Queued so that 保存 runs from the dialog's own event loop after this timer slot
                // has returned.
                QMetaObject::invokeMethod(dialog->findChild<QAbstractButton*>("SaveButton"),
                                          &QAbstractButton::click, Qt::QueuedConnection);
            }
        }
    });
    drive.start(20);
    // click() returns only once the modal dialog has closed; by then the settings box must hold
    // the address typed in the dialog.
    In<PictureButton>(settings_, "SmartReplyButton")->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(SettingsBox("SmartReplyBox")->text(), "http://192.168.1.20:8080/v1");
}

TEST_F(SmartReplyTest, DialogTabOrderGoesRoundEveryControl) {
    OpenDialog("");
    // The list ends with AddressBox again, so the last Tab must wrap round to the first control.
    const std::vector<const char*> order = {"AddressBox",   "ModelBox",          "KeyBox",
                                            "TimeoutBox",   "TestButton",        "SaveButton",
                                            "CancelButton", "DialogCloseButton", "AddressBox"};
    const auto focused = [this](const char* name) {
        QWidget* control = In<QWidget>(dialog_, name);
        // The control's own children count too, since the editable ModelBox passes the focus to
        // its inner line edit.
        return control->hasFocus() || control->isAncestorOf(QApplication::focusWidget());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused(order[0]); }, kTimeoutMs));
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Tab goes to whatever holds the focus, which may be a child of the named control.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return focused(order[i]); }, kTimeoutMs))
            << order[i] << " after " << order[i - 1];
    }
    for (const char* name : order) {
        // Every control in the cycle must carry a non-empty accessible name.
        EXPECT_FALSE(In<QWidget>(dialog_, name)->accessibleName().isEmpty()) << name;
    }
}

TEST_F(SmartReplyTest, DialogClosedWhileItsTestRunsIsNotTouchedByTheLateResult) {
    StandinService standin({"--think", "2"});
    ASSERT_TRUE(standin.Ready());
    OpenDialog(standin.BaseUrl());
    // Kept after the close, to see that nothing reaches it.
    dialog_->setAttribute(Qt::WA_DeleteOnClose, false);
    Click(dialog_, "TestButton");
    EXPECT_EQ(Line("TestLine"), U("正在测试…"));
    // Closes the dialog while the 2-second answer is still on its way.
    Click(dialog_, "CancelButton");
    EXPECT_FALSE(dialog_->isVisible());
    // 3.5 s leaves a margin past the 2-second answer, so a late result would have arrived by now.
    QTest::qWait(3500);  // the stand-in answers after 2 s
    EXPECT_EQ(Line("TestLine"), U("正在测试…"));
}

TEST_F(SmartReplyTest, DialogStaysUsableWhileItsTestRuns) {
    StandinService standin({"--think", "2"});
    ASSERT_TRUE(standin.Ready());
    OpenDialog(standin.BaseUrl());
    Click(dialog_, "TestButton");
    // The window thread is free: typing goes on while the test waits for the model.
    DialogBox("TimeoutBox")->setFocus();
    // Typing goes on while the test waits for the model.
    QTest::keyClicks(DialogBox("TimeoutBox"), "30");
    EXPECT_EQ(DialogBox("TimeoutBox")->text(), "30");
    EXPECT_EQ(Line("TestLine"), U("正在测试…"));
    ASSERT_TRUE(WaitForLine("TestLine"));
    // The running test is not upset by the edit and still ends with an answer.
    EXPECT_TRUE(Line("TestLine").startsWith(U("服务回答了：")));
}

// ---- The key in a real keyring ----

// A GNOME Keyring daemon on a session bus of the test's own, its login keyring unlocked.
class SmartReplyKeyringTest : public SmartReplyTest {
protected:
    void SetUp() override {
        SmartReplyTest::SetUp();
        // The test is skipped, not failed, on machines without the keyring tools.
        if (!test::SessionBus::Installed(test::SessionBus::Kind::kKeyring)) {
            GTEST_SKIP() << "needs gnome-keyring-daemon, dbus-daemon and gdbus";
        }
        bus_ = std::make_unique<test::SessionBus>(test::SessionBus::Kind::kKeyring);
        ASSERT_TRUE(bus_->Ready());
    }
    void TearDown() override {
        // The windows go before the bus, so no dialog is left talking to a bus that has gone away.
        SmartReplyTest::TearDown();
        bus_.reset();
    }

    // Opens the dialog, waits until it shows the stored key, and gives that key.
    QString StoredKeyShown(const std::string& address) {
        OpenDialog(address);
        QString key;
        (void)QTest::qWaitFor(
            [&] {
                key = DialogBox("KeyBox")->text();
                return !key.isEmpty();
            },
            kTimeoutMs);
        return key;
    }

    std::unique_ptr<test::SessionBus> bus_;
};

TEST_F(SmartReplyKeyringTest, TypedKeyGoesIntoTheKeyringAndNotIntoChatIni) {
    const std::string address = "http://127.0.0.1:1/v1";
    OpenDialog(address);
    DialogBox("KeyBox")->setFocus();
    QTest::keyClicks(DialogBox("KeyBox"), "sk-in-keyring");
    std::optional<ShownMessage> shown;
    const auto watch = AnswerNextMessageBox(shown);
    Click(dialog_, "SaveButton");
    ASSERT_TRUE(WaitUntilGone(dialog_));
    // With a working keyring, no message about chat.ini is shown.
    EXPECT_FALSE(shown.has_value()) << "no word about chat.ini";
    // The key goes into the keyring only: the file gets url, an empty model and an empty timeout,
    // and no key line.
    EXPECT_EQ(ReadFileBytes(file_), "[answer]\r\nurl=" + address + "\r\nmodel=\r\ntimeout=\r\n");

    EXPECT_EQ(StoredKeyShown(address), "sk-in-keyring") << "the next opening reads it back";
}

TEST_F(SmartReplyKeyringTest, HandWrittenKeyMovesIntoTheKeyringOnSave) {
    const std::string address = "http://127.0.0.1:1/v1";
    WriteFileBytes(file_, "[answer]\r\nurl=" + address + "\r\nkey=sk-hand\r\nmodel=m\r\n");
    EXPECT_EQ(StoredKeyShown(address), "sk-hand");
    Click(dialog_, "SaveButton");
    ASSERT_TRUE(WaitUntilGone(dialog_));
    // Saving moves the hand-written key: the key line disappears from chat.ini and the next
    // opening still shows the key from the keyring.
    EXPECT_EQ(ReadFileBytes(file_), "[answer]\r\nurl=" + address + "\r\nmodel=m\r\ntimeout=\r\n");

    EXPECT_EQ(StoredKeyShown(address), "sk-hand");
}

// ---- The whole way, as a user goes it ----

class SmartReplyFlowTest : public SmartReplyTest {
protected:
    void SetUp() override {
        SmartReplyTest::SetUp();
        // The chat history is cleared before and after, so lines from other tests cannot become
        // the robot bubble looked for below.
        RunHistory().Clear();
        CreateAppState();
    }
    void TearDown() override {
        window_.reset();
        RunHistory().Clear();
        SmartReplyTest::TearDown();
    }
    std::unique_ptr<MainWindow> window_;
};

template <typename T>
T* ShownWindow() {
    // Returns the first visible top-level window of type T, or null while none is shown.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(window); found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

// Presses a button from the event loop, so that a modal window it opens runs its own loop
// outside the caller.
void PressLater(QWidget* window, const char* button) {
    QMetaObject::invokeMethod(window->findChild<QAbstractButton*>(button), &QAbstractButton::click,
                              Qt::QueuedConnection);
}

TEST_F(SmartReplyFlowTest, SetUpInTheWindowsThenTheModelAnswers) {
    // The service lists first and standin and knows no other model, so the chat answers only if
    // standin was chosen and saved.
    StandinService standin({"--models", "first,standin", "--known-models-only"});
    ASSERT_TRUE(standin.Ready());
    window_ = std::make_unique<MainWindow>();
    window_->show();
    QWebEnginePage& page = *window_->chatView()->page();
    // Chat messages can be shown only once the page's script has defined AddMsg.
    ASSERT_TRUE(test::WaitForScript(page, "typeof AddMsg === 'function'"));

    // Each step waits for what the user would wait for, then acts; the 设置 click returns
    // once the settings window has gone.
    std::vector<std::function<bool()>> steps = {
        [&] {
            auto* settings = ShownWindow<SettingsWindow>();
            if (settings == nullptr) {
                return false;
            }
            auto* box = settings->findChild<QLineEdit*>("SmartReplyBox");
            box->setFocus();
            QTest::keyClicks(box, ToQString(standin.BaseUrl()));
            // Pressed through the event loop, so the dialog's modal loop runs outside this timer
            // slot and the timer keeps firing.
            PressLater(settings, "SmartReplyButton");
            return true;
        },
        [&] {
            auto* dialog = ShownWindow<SmartReplyDialog>();
            auto* models = dialog != nullptr ? dialog->findChild<QComboBox*>("ModelBox") : nullptr;
            // Waits until both listed models have arrived before choosing one.
            if (models == nullptr || models->count() < 2) {
                return false;
            }
            models->setCurrentIndex(models->findText("standin"));
            dialog->findChild<QAbstractButton*>("TestButton")->click();
            return true;
        },
        [&] {
            auto* dialog = ShownWindow<SmartReplyDialog>();
            if (dialog == nullptr ||
                !dialog->findChild<QLabel*>("TestLine")->text().startsWith(U("服务回答了："))) {
                return false;
            }
            PressLater(dialog, "SaveButton");
            return true;
        },
        [&] {
            auto* settings = ShownWindow<SettingsWindow>();
            // Waits until the dialog has closed and the settings window is back in front.
            if (settings == nullptr || ShownWindow<SmartReplyDialog>() != nullptr) {
                return false;
            }
            EXPECT_EQ(settings->findChild<QLineEdit*>("SmartReplyBox")->text(),
                      ToQString(standin.BaseUrl()));
            PressLater(settings, "SaveButton");
            return true;
        },
    };
    std::size_t done = 0;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        if (done < steps.size() && steps[done]()) {
            ++done;
        }
    });
    drive.start(50);
    // The click blocks inside the settings window's modal loop until the last step's 保存 closes it;
    // only then does the timer stop.
    window_->findChild<PictureButton*>("MenuButton")->click();
    drive.stop();
    // All four steps must have run, or the flow stopped somewhere along the way.
    ASSERT_EQ(done, steps.size());
    // The dialog's 保存 wrote the section first; the settings window's then found its address
    // there already.
    EXPECT_EQ(ReadFileBytes(file_), "[answer]\r\nurl=" + standin.BaseUrl() +
                                        "\r\nmodel=standin\r\ntimeout=\r\n[pz]\r\nname1=\r\n"
                                        "name2=\r\nname3=\r\n");

    // The input box takes GBK bytes, so the UTF-8 question is converted first.
    window_->inputBox()->setText(Utf8ToGbk("今天天气怎么样"));
    QTest::keyClick(window_->inputBox(), Qt::Key_Return);
    std::string bubble;
    ASSERT_TRUE(test::WaitUntil([&] {
        const auto value = test::Evaluate(
            page,
            "(function () { var b = document.querySelector('#msgs .msg.robot .msg-ball');"
            " return b ? b.innerHTML : null; })()");
        // Before the bubble exists, the script yields null or nothing; either counts as empty and
        // the wait goes on.
        bubble = value && !value->isNull() ? value->toString().toStdString() : "";
        return !bubble.empty();
    }));
    // The service echoes the question after its fixed prefix, which shows the saved model answered
    // through the chat.
    EXPECT_EQ(bubble, "你说的是：今天天气怎么样");
}

}  // namespace
}  // namespace tavelo
