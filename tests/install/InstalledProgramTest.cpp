// Tavelo as a user meets it: installed by `cmake --install` into a prefix that only root may
// write, or copied into a folder of the user's own (the portable case), then started by an
// ordinary user on a display of its own, against a local HTTPS answer service. The user
// chats, saves a nickname, and finds it again at the next start; the browser's sandbox
// stays on. The page is read through Qt WebEngine's remote debugging port, the window is
// driven with real X events (xdotool).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DevToolsPage.h"
#include "page/ChatPage.h"
#include "platform/FileSystem.h"
#include "support/HttpsTestServer.h"
#include "support/PageProbe.h"
#include "support/TempDir.h"
#include "support/TestCertificate.h"
#include "support/VirtualScreen.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartTimeout = 90s;
// Typed with X key events: xdotool types characters beyond the keyboard map by remapping a
// key first, and the program may see the first of them before the new map, so a plain one.
const std::string kNickname = "Lemonade";

// Who runs the program: nobody when the tests run as root (a root process could write
// anywhere, and Chromium keeps no sandbox for it), else the tests' own user.
struct ProgramUser {
    uid_t uid;
    gid_t gid;
    bool switched;
};

ProgramUser UserForTheProgram() {
    if (geteuid() == 0) {
        return {65534, 65534, true};
    }
    return {geteuid(), getegid(), false};
}

struct StatusOf {
    explicit StatusOf(const fs::path& path) { found = stat(path.c_str(), &status) == 0; }
    mode_t mode() const { return status.st_mode & 07777; }
    struct stat status {};
    bool found = false;
};

// Runs a command to its end and returns what it printed; nothing when it failed, which
// fails the test too unless `mayFail`.
std::optional<QString> Output(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment, bool mayFail = false) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (mayFail) {
            return std::nullopt;
        }
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                      << process.readAll().toStdString();
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAll());
}

// A TCP port that nothing listens on just now.
int FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The processes below `root`, from the process table.
std::vector<int> Descendants(int root) {
    std::map<int, std::vector<int>> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const QString status = QString::fromUtf8(test::ReadFileBytes(entry.path() / "status"));
        const auto match =
            QRegularExpression("^PPid:\\s*(\\d+)$", QRegularExpression::MultilineOption)
                .match(status);
        if (match.hasMatch()) {
            children[match.captured(1).toInt()].push_back(std::stoi(name));
        }
    }
    std::vector<int> found;
    std::vector<int> pending{root};
    while (!pending.empty()) {
        const int pid = pending.back();
        pending.pop_back();
        for (int child : children[pid]) {
            found.push_back(child);
            pending.push_back(child);
        }
    }
    return found;
}

// Whether a process runs under a seccomp filter in a user namespace of its own: Chromium's
// sandbox for its renderers.
bool Sandboxed(int pid, const fs::path& outsideNamespace) {
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    const std::string status = test::ReadFileBytes(proc / "status");
    std::error_code error;
    const fs::path userNamespace = fs::read_symlink(proc / "ns/user", error);
    return status.find("Seccomp:\t2") != std::string::npos && !error &&
           userNamespace != outsideNamespace;
}

struct Placement {
    const char* name;
    // Installed into a prefix that only root writes; else a copy in the user's own folder.
    bool installed;
};

class InstalledProgram : public ::testing::TestWithParam<Placement> {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen_.Start()) << "no virtual screen";
        // Everything below must be reachable for the program's user.
        fs::permissions(dir_.path(), fs::perms(0755));
        fs::create_directories(home_);
        SetOwner(home_);
        fs::permissions(home_, fs::perms(0700));
        if (GetParam().installed) {
            ASSERT_TRUE(Output(TAVELO_CMAKE,
                               {"--install", TAVELO_BUILD_DIR, "--prefix",
                                QString::fromStdString((dir_ / "usr").string())},
                               QProcessEnvironment::systemEnvironment()));
            program_ = dir_ / "usr/bin/tavelo";
            pageFile_ = home_ / ".local/share/tavelo/ct7.html";
            settingsFile_ = home_ / ".config/tavelo/chat.ini";
        } else {
            fs::create_directories(dir_ / "portable");
            fs::copy_file(TAVELO_PROGRAM, dir_ / "portable/tavelo");
            SetOwner(dir_ / "portable");
            program_ = dir_ / "portable/tavelo";
            pageFile_ = dir_ / "portable/ct7.html";
            settingsFile_ = dir_ / "portable/chat.ini";
        }
        // The test authority that the answer service's certificate comes from, where the
        // program's user may read it.
        fs::copy_file(test::TrustTestAuthority(), authority_);
        fs::permissions(authority_, fs::perms(0644));
        answerService_.SetReply({.headers = {{"Content-Type", "application/json; charset=utf-8"}},
                                 .body = R"({"data":[{"value":{"answer":"你好呀"}}]})"});
    }

    void TearDown() override {
        if (programProcess_ && programProcess_->state() != QProcess::NotRunning) {
            programProcess_->kill();
            programProcess_->waitForFinished(30000);
        }
    }

    void SetOwner(const fs::path& path) const {
        if (user_.switched) {
            ASSERT_EQ(chown(path.c_str(), user_.uid, user_.gid), 0) << path;
        }
    }

    // The environment of a desktop session, with nothing of the test's own settings: the
    // browser's sandbox in particular is left as the program decides.
    QProcessEnvironment SessionEnvironment() const {
        QProcessEnvironment environment;
        environment.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
        environment.insert("HOME", QString::fromStdString(home_.string()));
        environment.insert("LANG", "C.UTF-8");
        environment.insert("DISPLAY", QString::fromStdString(screen_.display()));
        return environment;
    }

    // Starts the program as its user and connects to its page.
    void StartProgram() {
        QProcessEnvironment environment = SessionEnvironment();
        environment.insert("TAVELO_ANSWER_URL", QString::fromStdString(answerService_.Url()));
        environment.insert("SSL_CERT_FILE", QString::fromStdString(authority_.string()));
        // A virtual screen has no GPU to share.
        environment.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        const int port = FreePort();
        environment.insert("QTWEBENGINE_REMOTE_DEBUGGING", QString("127.0.0.1:%1").arg(port));
        ASSERT_FALSE(environment.contains("QTWEBENGINE_DISABLE_SANDBOX"));

        programProcess_ = std::make_unique<QProcess>();
        programProcess_->setProcessEnvironment(environment);
        programProcess_->setProcessChannelMode(QProcess::MergedChannels);
        const QString program = QString::fromStdString(program_.string());
        if (user_.switched) {
            programProcess_->start(
                "setpriv", {QString("--reuid=%1").arg(user_.uid),
                            QString("--regid=%1").arg(user_.gid), "--clear-groups", "--", program});
        } else {
            programProcess_->start(program, {});
        }
        ASSERT_TRUE(programProcess_->waitForStarted(60000));
        page_ = std::make_unique<test::DevToolsPage>(port);
        ASSERT_TRUE(page_->Connect(kStartTimeout)) << ProgramOutput();
        ASSERT_TRUE(test::WaitUntil(
            [&] { return page_->Evaluate("typeof AddMsg === 'function'") == QJsonValue(true); },
            kStartTimeout))
            << "the chat page did not load: " << page_->url().toStdString() << "\n"
            << ProgramOutput();
        const auto window =
            Xdotool({"search", "--sync", "--onlyvisible", "--pid",
                     QString::number(programProcess_->processId()), "--name", "^Tavelo$"});
        ASSERT_TRUE(window);
        window_ = window->split('\n').first();
    }

    std::string ProgramOutput() const {
        return programProcess_ ? programProcess_->readAll().toStdString() : std::string();
    }

    std::optional<QString> Xdotool(const QStringList& arguments, bool mayFail = false) const {
        return Output("xdotool", arguments, SessionEnvironment(), mayFail);
    }

    // A click at a place of a window, in the window's own coordinates.
    void Click(const QString& window, int x, int y) const {
        ASSERT_TRUE(Xdotool({"mousemove", "--sync", "--window", window, QString::number(x),
                             QString::number(y), "click", "1"}));
    }

    // The bubbles of the page, one "side|name|content" line each.
    std::vector<std::string> Bubbles() {
        const auto value = page_->Evaluate(R"(
            Array.from(document.querySelectorAll('#msgs .msg')).map(function (m) {
                var left = m.querySelector('.msg-left');
                return (m.classList.contains('robot') ? 'bot' : 'user') + '|' +
                       (left ? left.getAttribute('worker') : '') + '|' +
                       m.querySelector('.msg-ball').innerHTML;
            }))");
        std::vector<std::string> bubbles;
        for (const QJsonValue& bubble : value.value_or(QJsonValue()).toArray()) {
            bubbles.push_back(bubble.toString().toStdString());
        }
        return bubbles;
    }

    std::vector<std::string> BubblesWhenThereAre(std::size_t count) {
        std::vector<std::string> bubbles;
        test::WaitUntil([&] { return (bubbles = Bubbles()).size() >= count; });
        return bubbles;
    }

    // Opens the settings window from the title bar's menu button, puts the nickname in and
    // saves.
    void SaveNickname(const std::string& nickname) {
        Click(window_, 448, 15);
        QString settings;
        // The settings window: the program's other visible window of its size, 380 x 263.
        ASSERT_TRUE(test::WaitUntil(
            [&] {
                const auto windows =
                    Xdotool({"search", "--onlyvisible", "--pid",
                             QString::number(programProcess_->processId()), "--name", ""},
                            true);
                for (const QString& window : windows.value_or("").split('\n', Qt::SkipEmptyParts)) {
                    const auto geometry = Xdotool({"getwindowgeometry", window}, true);
                    if (window != window_ && geometry && geometry->contains("Geometry: 380x263")) {
                        settings = window;
                        return true;
                    }
                }
                return false;
            },
            60s));
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", settings}));
        Click(settings, 224, 68);  // the nickname box
        ASSERT_TRUE(Xdotool({"key", "--window", settings, "ctrl+a", "BackSpace"}));
        ASSERT_TRUE(Xdotool({"type", "--delay", "50", QString::fromStdString(nickname)}));
        Click(settings, 204, 234);  // the save button
    }

    // The window's class is the one the desktop entry names, so that desktops match the
    // running window to its menu item and icon.
    void ExpectWindowClassOfTheDesktopEntry() const {
        const QString entry = QString::fromStdString(test::ReadFileBytes(
            dir_ / "usr/share/applications" / (std::string(TAVELO_APP_ID) + ".desktop")));
        const QString startupClass =
            QRegularExpression("^StartupWMClass=(.*)$", QRegularExpression::MultilineOption)
                .match(entry)
                .captured(1);
        const auto windowClass =
            Output("xprop", {"-id", window_, "WM_CLASS"}, SessionEnvironment());
        ASSERT_TRUE(windowClass);
        // WM_CLASS(STRING) = "instance", "class"
        EXPECT_FALSE(startupClass.isEmpty());
        EXPECT_TRUE(windowClass->trimmed().endsWith(", \"" + startupClass + "\""))
            << windowClass->toStdString() << " against " << startupClass.toStdString();
    }

    // Ends the program with Esc, as the user does, and waits for its exit code.
    void EndProgram() {
        ASSERT_TRUE(Xdotool({"windowfocus", "--sync", window_}));
        ASSERT_TRUE(Xdotool({"key", "Escape"}));
        ASSERT_TRUE(programProcess_->waitForFinished(60000)) << "the program did not end";
        EXPECT_EQ(programProcess_->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programProcess_->exitCode(), 0);
    }

    const ProgramUser user_ = UserForTheProgram();
    test::TempDir dir_;
    const fs::path home_ = dir_ / "home";
    const fs::path authority_ = dir_ / "authority.pem";
    fs::path program_;
    fs::path pageFile_;
    fs::path settingsFile_;
    test::VirtualScreen screen_;
    test::HttpsTestServer answerService_;
    std::unique_ptr<QProcess> programProcess_;
    std::unique_ptr<test::DevToolsPage> page_;
    QString window_;
};

TEST_P(InstalledProgram, ChatsSavesTheNicknameAndFindsItAtTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    // The page file: written where this placement keeps it, and shown from there.
    EXPECT_EQ(page_->url().toStdString(), "file://" + pageFile_.string());
    EXPECT_EQ(test::ReadFileBytes(pageFile_), std::string(ChatPageBytes()));
    EXPECT_EQ(GetFileAttributes(pageFile_.string()) & kFileReadOnly, kFileReadOnly);
    EXPECT_EQ(StatusOf(pageFile_).status.st_uid, user_.uid);
    if (GetParam().installed) {
        EXPECT_EQ(StatusOf(pageFile_.parent_path()).mode(), 0700u);
        EXPECT_EQ(std::distance(fs::directory_iterator(program_.parent_path()), {}), 1)
            << "the program's directory holds the program alone";
        ExpectWindowClassOfTheDesktopEntry();
    } else {
        EXPECT_FALSE(fs::exists(home_ / ".local/share/tavelo"));
    }

    // The renderer of the page runs in Chromium's sandbox.
    const fs::path programNamespace = fs::read_symlink(
        fs::path("/proc") / std::to_string(programProcess_->processId()) / "ns/user");
    bool sandboxed = false;
    for (int pid : Descendants(static_cast<int>(programProcess_->processId()))) {
        sandboxed = sandboxed || Sandboxed(pid, programNamespace);
    }
    EXPECT_TRUE(sandboxed) << "no helper process of Qt WebEngine runs sandboxed";

    // One exchange: the user's bubble, then the bot's with the answer service's reply.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", window_}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "50", "hello"}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    EXPECT_EQ(BubblesWhenThereAre(2),
              (std::vector<std::string>{"user||hello", "bot|柠檬遇到糖|你好呀"}));
    EXPECT_EQ(answerService_.Requests().size(), 1u);

    // A settings save lands in the settings file of this placement, for its user only.
    ASSERT_NO_FATAL_FAILURE(SaveNickname(kNickname));
    const std::string savedLine = "name1=" + kNickname + "\r\n";
    EXPECT_TRUE(test::WaitUntil([&] {
        return test::ReadFileBytes(settingsFile_).find(savedLine) != std::string::npos;
    })) << settingsFile_
        << " holds: " << test::ReadFileBytes(settingsFile_);
    EXPECT_EQ(StatusOf(settingsFile_).status.st_uid, user_.uid);
    if (GetParam().installed) {
        EXPECT_EQ(StatusOf(settingsFile_).mode(), 0600u);
        EXPECT_EQ(StatusOf(settingsFile_.parent_path()).mode(), 0700u);
    } else {
        EXPECT_FALSE(fs::exists(home_ / ".config/tavelo"));
    }
    ASSERT_NO_FATAL_FAILURE(EndProgram());

    // The next start reads the nickname back: the bot's next bubble carries it.
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    Click(window_, 428, 410);  // the fixed-reply button
    EXPECT_EQ(BubblesWhenThereAre(1), std::vector<std::string>{"bot|" + kNickname + "|233"});
    ASSERT_NO_FATAL_FAILURE(EndProgram());
}

INSTANTIATE_TEST_SUITE_P(Placements, InstalledProgram,
                         ::testing::Values(Placement{"RootOwnedPrefix", true},
                                           Placement{"PortableFolder", false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tavelo
