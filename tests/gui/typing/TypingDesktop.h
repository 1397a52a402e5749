// The private desktop of the typing tests: an X display of their own, so that no window of
// another test takes the keyboard focus while they press keys, and, when asked for, a D-Bus
// session with an input-method daemon (IBus or fcitx5) and its pinyin on it. Everything is
// started before the application connects to the display and ended after it has gone.
#pragma once

#include <QStringList>
#include <memory>
#include <string>

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/VirtualScreen.h"

namespace tavelo::test {

class TypingDesktop {
public:
    TypingDesktop() = default;
    ~TypingDesktop();
    TypingDesktop(const TypingDesktop&) = delete;
    TypingDesktop& operator=(const TypingDesktop&) = delete;

    // Starts Xvfb on a free display and points DISPLAY at it; false when it did not start.
    bool StartDisplay();

    enum class Framework { kIBus, kFcitx };

    // Starts a session bus and the framework's daemon on it (ibus-daemon, or fcitx5), with a
    // home directory of their own, makes pinyin its input method and has Qt use it; false
    // when that failed, InputMethodProblem() then says why.
    bool StartInputMethod(Framework framework);
    bool HasInputMethod() const { return daemon_ != nullptr; }
    const std::string& InputMethodProblem() const { return problem_; }
    // The framework or its pinyin engine is not installed (rather than failing to start).
    bool InputMethodMissing() const { return missing_; }

    // Makes pinyin the input method of the focused window, retrying until the daemon
    // answers; false when it never did.
    bool SelectPinyin() const;

    // Key presses and releases through the X server (XTEST), as a keyboard makes them;
    // false when xdotool failed.
    static bool Xdotool(const QStringList& arguments);

    // Switches the display's key auto-repeat off, so a key held down while the program
    // works gives one press and one release however long it takes.
    static void SwitchAutoRepeatOff();

private:
    void StopInputMethod();

    VirtualScreen screen_;  // declared first: ended last, after the daemons on it

    std::unique_ptr<TempDir> home_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> daemon_;
    Framework framework_ = Framework::kIBus;
    std::string problem_ = "not started";
    bool missing_ = false;
};

// The desktop the test program runs on.
TypingDesktop& Desktop();

}  // namespace tavelo::test
