#include "TypingDesktop.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>

#include "support/WaitFor.h"

namespace tavelo::test {

namespace {

constexpr int kReportFd = 3;

}  // namespace

TypingDesktop::~TypingDesktop() {
    StopIBus();
    display_.reset();
}

bool TypingDesktop::StartDisplay() {
    // Xvfb picks a free display number and writes it once it accepts connections.
    display_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(kReportFd), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        kReportFd);
    const std::string number = display_->ReadLine();
    if (number.empty()) {
        display_.reset();
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

bool TypingDesktop::StartIBus() {
    ibusMissing_ = !ProgramOnPath("ibus-daemon") || !ProgramOnPath("ibus") ||
                   !std::filesystem::exists("/usr/share/ibus/component/libpinyin.xml");
    if (ibusMissing_) {
        ibusProblem_ = "ibus and ibus-libpinyin are not installed";
        return false;
    }
    // The daemon keeps its address file, and the engine its user dictionary, under HOME.
    home_ = std::make_unique<TempDir>();
    setenv("HOME", home_->path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_->path() / ".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_->path() / ".cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_->path() / ".local/share").c_str(), 1);
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--print-address=" + std::to_string(kReportFd)},
        kReportFd);
    const std::string address = bus_->ReadLine();
    if (address.empty()) {
        bus_.reset();
        ibusProblem_ = "dbus-daemon did not start";
        return false;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ibus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"ibus-daemon", "--panel=disable", "--replace"});
    if (!SelectPinyinEngine()) {
        StopIBus();
        ibusProblem_ = "ibus-daemon never answered";
        return false;
    }
    setenv("QT_IM_MODULE", "ibus", 1);
    ibusProblem_.clear();
    return true;
}

void TypingDesktop::StopIBus() {
    if (ibus_) {
        RunProgram({"ibus", "exit"});  // ends the engines the daemon started, too
        ibus_.reset();
    }
    bus_.reset();
    home_.reset();
}

bool TypingDesktop::SelectPinyinEngine() {
    // Setting the engine exits with 1 on success too; asking for it back tells.
    return WaitFor(
        [] {
            return RunProgram({"sh", "-c",
                               "ibus engine libpinyin; test \"$(ibus engine)\" = libpinyin"}) == 0;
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
    const uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
    xcb_change_keyboard_control(connection, XCB_KB_AUTO_REPEAT_MODE, &off);
    xcb_flush(connection);
}

TypingDesktop& Desktop() {
    static TypingDesktop desktop;
    return desktop;
}

}  // namespace tavelo::test
