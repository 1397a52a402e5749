/*
 * Sets up the typing tests' desktop: a virtual display exported through DISPLAY and, on request, a
 * private session bus with an IBus or fcitx5 daemon under a temporary HOME. Keys are sent through
 * xdotool. The daemons and Qt find each other only through environment variables (DISPLAY,
 * DBUS_SESSION_BUS_ADDRESS, QT_IM_MODULE), so StartDisplay and then StartInputMethod must run
 * before the QApplication is built, as the test main does. The one instance from Desktop() lives
 * until program exit, when its destructor ends the daemon, then the bus, then the home directory.
 */
#include "TypingDesktop.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace tavelo::test {

namespace {

// dbus-daemon is told to print its bus address on this descriptor, and the same number is handed
// to ChildProcess, whose ReadLine then gives that address.
constexpr int kReportFd = 3;

}  // namespace

TypingDesktop::~TypingDesktop() {
    StopInputMethod();
}

bool TypingDesktop::StartDisplay() {
    if (!screen_.Start()) {
        return false;
    }
    // Overwrites any inherited DISPLAY, so nothing the tests start reaches the caller's own
    // screen.
    setenv("DISPLAY", screen_.display().c_str(), 1);
    return true;
}

bool TypingDesktop::StartInputMethod(Framework framework) {
    framework_ = framework;
    const bool ibus = framework == Framework::kIBus;
    // Kept apart from problem_ so that InputMethod::SetUp can skip when the packages are absent
    // but fail when they are present and do not start.
    missing_ = ibus ? !ProgramOnPath("ibus-daemon") || !ProgramOnPath("ibus") ||
                          !std::filesystem::exists("/usr/share/ibus/component/libpinyin.xml")
                    : !ProgramOnPath("fcitx5") || !ProgramOnPath("fcitx5-remote") ||
                          !std::filesystem::exists("/usr/share/fcitx5/inputmethod/pinyin.conf");
    if (missing_) {
        problem_ = ibus ? "ibus and ibus-libpinyin are not installed"
                        : "fcitx5 and fcitx5-chinese-addons are not installed";
        return false;
    }
    // The daemon keeps its address file and settings, and the engine its user dictionary,
    // under HOME.
    home_ = std::make_unique<TempDir>();
    const std::filesystem::path config = home_->path() / ".config";
    setenv("HOME", home_->path().c_str(), 1);
    // The XDG variables are set as well, since inherited ones would point the daemons at the
    // caller's own directories despite the new HOME.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_->path() / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_->path() / ".local/share").c_str(), 1);
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--print-address=" + std::to_string(kReportFd)},
        kReportFd);
    const std::string address = bus_->ReadLine();
    // An empty line means the bus never reported an address; resetting bus_ ends the child.
    if (address.empty()) {
        bus_.reset();
        problem_ = "dbus-daemon did not start";
        return false;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    if (ibus) {
        daemon_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"ibus-daemon", "--panel=disable", "--replace"});
    } else {
        // One group with the keyboard and pinyin, pinyin on from the start in every window.
        std::filesystem::create_directories(config / "fcitx5");
        WriteFileBytes(config / "fcitx5/profile",
                       "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                       "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                       "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n"
                       "[GroupOrder]\n0=Default\n");
        WriteFileBytes(config / "fcitx5/config", "[Behavior]\nActiveByDefault=True\n");
        daemon_ = std::make_unique<ChildProcess>(std::vector<std::string>{"fcitx5"});
    }
    // fcitx5 answers before any window has the focus; choosing its input method needs one.
    const bool answers =
        ibus ? SelectPinyin()
             : WaitFor([] { return RunProgram({"fcitx5-remote"}) == 0; }, std::chrono::seconds(90));
    if (!answers) {
        // Clears daemon_, so HasInputMethod() reports false after this failure.
        StopInputMethod();
        problem_ = ibus ? "ibus-daemon never answered" : "fcitx5 never answered";
        return false;
    }
    // Set only on success; Qt reads it when the QApplication is created afterwards.
    setenv("QT_IM_MODULE", ibus ? "ibus" : "fcitx", 1);
    problem_.clear();
    return true;
}

void TypingDesktop::StopInputMethod() {
    if (daemon_) {
        if (framework_ == Framework::kIBus) {
            RunProgram({"ibus", "exit"});  // ends the engines the daemon started, too
        }
        daemon_.reset();
    }
    bus_.reset();
    home_.reset();
}

bool TypingDesktop::SelectPinyin() const {
    // Setting IBus's engine exits with 1 on success too; asking for it back tells.
    const char* select = framework_ == Framework::kIBus
                             ? "ibus engine libpinyin; test \"$(ibus engine)\" = libpinyin"
                             : "fcitx5-remote -s pinyin && fcitx5-remote -o";
    return WaitFor(
        [select] {
            // WaitFor repeats the whole command, for up to 90 seconds, until it exits with 0.
            return RunProgram({"sh", "-c", select}) == 0;
        },
        std::chrono::seconds(90));
}

bool TypingDesktop::Xdotool(const QStringList& arguments) {
    std::vector<std::string> argv{"xdotool"};
    for (const QString& argument : arguments) {
        argv.push_back(argument.toStdString());
    }
    return RunProgram(argv) == 0;
}

void TypingDesktop::SwitchAutoRepeatOff() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    // This changes the whole display's keyboard, not one window; on a platform without X11 the
    // function returns without doing anything.
    const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
    xcb_change_keyboard_control(connection, XCB_KB_AUTO_REPEAT_MODE, &off);
    xcb_flush(connection);
}

TypingDesktop& Desktop() {
    // A function-local static is built on first use and destroyed after main returns, after the
    // QApplication has gone.
    static TypingDesktop desktop;
    return desktop;
}

}  // namespace tavelo::test
