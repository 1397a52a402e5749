// A D-Bus session bus of the test's own, with or without a real GNOME Keyring daemon serving
// the Secret Service on it, in a fresh user home.
//
// For the object's lifetime HOME is a temporary directory, XDG_RUNTIME_DIR a private
// directory (mode 0700) in it, and DBUS_SESSION_BUS_ADDRESS names the bus (or, with kNoBus,
// is unset, as is XDG_RUNTIME_DIR). The bus starts no services of the system: a keyring is
// there only when the test asks for one, and then its login keyring is created and unlocked
// with a test password. Changes the process environment: construct it before starting
// threads that read it.
#pragma once

#include <filesystem>
#include <memory>

#include "ChildProcess.h"
#include "UserHome.h"

namespace tavelo::test {

class SessionBus {
public:
    enum class Kind {
        kKeyring,        // a bus with GNOME Keyring's Secret Service, unlocked
        kSilentKeyring,  // a bus on which the Secret Service's name is owned by a program
                         // that takes every call and never answers
        kNoKeyring,      // a bus on which nothing serves the Secret Service
        kNoBus,          // no session bus at all
    };

    explicit SessionBus(Kind kind);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // True when the bus (and the keyring, when asked for) came up.
    bool Ready() const { return ready_; }
    const std::filesystem::path& Home() const { return home_.path(); }
    // Where GNOME Keyring keeps its keyring files.
    std::filesystem::path KeyringDirectory() const;

    // Locks the login keyring, as the desktop does after a while; true when it did.
    bool LockKeyring();

    // Whether the programs are installed: dbus-daemon and gdbus, for kKeyring
    // gnome-keyring-daemon, for kSilentKeyring dbus-test-tool.
    static bool Installed(Kind kind);

private:
    UserHome home_;
    std::unique_ptr<ChildProcess> bus_;
    std::unique_ptr<ChildProcess> keyring_;
    bool ready_ = false;
};

}  // namespace tavelo::test
