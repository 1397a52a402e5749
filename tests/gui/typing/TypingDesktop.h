// The private desktop of the typing tests: an X display of their own, so that no window of
// another test takes the keyboard focus while they press keys, and, when asked for, a D-Bus
// session with an IBus daemon and its pinyin engine on it. Everything is started before the
// application connects to the display and ended after it has gone.
#pragma once

#include <QStringList>
#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace tavelo::test {

class TypingDesktop {
public:
    TypingDesktop() = default;
    ~TypingDesktop();
    TypingDesktop(const TypingDesktop&) = delete;
    TypingDesktop& operator=(const TypingDesktop&) = delete;

    // Starts Xvfb on a free display and points DISPLAY at it; false when it did not start.
    bool StartDisplay();

    // Starts a session bus and ibus-daemon on it, with a home directory of their own, and
    // has Qt use IBus; false when that failed, IBusProblem() then says why.
    bool StartIBus();
    bool HasIBus() const { return ibus_ != nullptr; }
    const std::string& IBusProblem() const { return ibusProblem_; }
    // IBus or its pinyin engine is not installed (rather than failing to start).
    bool IBusMissing() const { return ibusMissing_; }

    // Chooses the pinyin engine, retrying until the daemon answers; false when it never did.
    static bool SelectPinyinEngine();

    // Key presses and releases through the X server (XTEST), as a keyboard makes them;
    // false when xdotool failed.
    static bool Xdotool(const QStringList& arguments);

    // Switches the display's key auto-repeat off, so a key held down while the program
    // works gives one press and one release however long it takes.
    static void SwitchAutoRepeatOff();

private:
    void StopIBus();

    std::unique_ptr<ChildProcess> display_;
    std::unique_ptr<TempDir> home_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> ibus_;
    std::string ibusProblem_ = "not started";
    bool ibusMissing_ = false;
};

// The desktop the test program runs on.
TypingDesktop& Desktop();

}  // namespace tavelo::test
