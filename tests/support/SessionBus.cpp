/*
 * Sets up a private session bus for a test. UserHome supplies HOME and the environment; then come
 * a runtime directory, a config file, a dbus-daemon and the requested Secret Service program.
 * Ready stays false unless every step the kind needs succeeded. The destructor stops the keyring
 * program before the bus it sits on, and the saved environment comes back when home_ is destroyed
 * afterwards.
 */
#include "SessionBus.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace tavelo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSecretsName = "org.freedesktop.secrets";

// A session bus that anyone of this user may use, and that starts no service by itself (no
// service directories), so that nothing from the system's desktop joins it.
std::string BusConfig(const fs::path& socket) {
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" +
           socket.string() +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

}  // namespace

SessionBus::SessionBus(Kind kind) {
    // Both are cleared first, so kNoBus leaves them unset, and the other kinds set them only once
    // their values exist.
    home_.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    home_.Set("XDG_RUNTIME_DIR", std::nullopt);
    if (kind == Kind::kNoBus) {
        ready_ = true;
        return;
    }
    const fs::path runtime = home_ / "runtime";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    home_.Set("XDG_RUNTIME_DIR", runtime.string());
    const fs::path config = home_ / "session-bus.conf";
    std::ofstream(config) << BusConfig(runtime / "bus");

    // --print-address=3 has the daemon write its address on descriptor 3, the same number passed
    // as ChildProcess's second argument.
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + config.string(), "--nofork",
                                 "--print-address=3"},
        3);
    const std::string address = bus_->ReadLine(20000);
    // When no address comes, ready_ stays false and the bus process is left for the destructor to
    // stop.
    if (address.empty()) {
        return;
    }
    home_.Set("DBUS_SESSION_BUS_ADDRESS", address);
    if (kind == Kind::kNoKeyring) {
        ready_ = true;
        return;
    }
    if (kind == Kind::kSilentKeyring) {
        keyring_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            "dbus-test-tool", "black-hole", std::string("--name=") + kSecretsName});
    } else {
        // The daemon reads the login password from its standard input, then creates the
        // login keyring with it and keeps it unlocked.
        keyring_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            "bash", "-c",
            "exec gnome-keyring-daemon --foreground --unlock --components=secrets "
            "<<<test-password"});
    }
    // gdbus waits up to 20 seconds for the Secret Service name to be owned on the bus; exit status
    // 0 means it appeared.
    ready_ = RunProgram({"gdbus", "wait", "--session", "--timeout", "20", kSecretsName}) == 0;
}

SessionBus::~SessionBus() {
    if (keyring_ != nullptr) {
        keyring_->Stop();
    }
    if (bus_ != nullptr) {
        bus_->Stop();
    }
}

fs::path SessionBus::KeyringDirectory() const {
    return home_ / ".local/share/keyrings";
}

// Calls the Secret Service's Lock on the login collection; success is gdbus exiting with 0.
bool SessionBus::LockKeyring() {
    return RunProgram({"gdbus", "call", "--session", "--dest", kSecretsName, "--object-path",
                       "/org/freedesktop/secrets", "--method",
                       "org.freedesktop.Secret.Service.Lock",
                       "['/org/freedesktop/secrets/collection/login']"}) == 0;
}

bool SessionBus::Installed(Kind kind) {
    if (kind == Kind::kNoBus) {
        return true;
    }
    return ProgramOnPath("dbus-daemon") && ProgramOnPath("gdbus") &&
           (kind != Kind::kKeyring || ProgramOnPath("gnome-keyring-daemon")) &&
           (kind != Kind::kSilentKeyring || ProgramOnPath("dbus-test-tool"));
}

}  // namespace tavelo::test
