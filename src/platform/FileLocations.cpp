/*
 * Decides where the chat page, settings and history files live, and keeps that decision for each
 * run directory. ChooseFileLocations decides from a FileLocationFacts value alone.
 * CurrentFileLocationFacts gathers those facts from the environment, the password database and the
 * kernel's permission check. ProgramFileLocations joins the two under one mutex in a
 * function-local static, recomputing only when RunDirectory() answers differently, and then
 * creates any user directories with CreateOwnerOnlyDirectories.
 */
#include "platform/FileLocations.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/FileSystem.h"

namespace tavelo {

const std::string_view kInstalledDesktopEntry = TAVELO_INSTALLED_DESKTOP_ENTRY;

namespace {

bool Exists(const Text& path) {
    struct stat status {};
    // lstat rather than stat, so a dangling symbolic link at the path still counts as present.
    return ::lstat(path.c_str(), &status) == 0;
}

bool IsDirectory(const Text& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Text Join(const Text& directory, std::string_view name) {
    return directory + "/" + Text(name);
}

// An XDG base directory: the variable's value when it is an absolute path, else the default
// under the home directory.
Text BaseDirectory(const Text& value, const Text& home, std::string_view defaultBelowHome) {
    // Only an absolute value counts: XDG_DATA_HOME="share" with home "/home/u" gives
    // "/home/u/.local/share".
    if (!value.empty() && value.front() == '/') {
        return value;
    }
    return Join(home, defaultBelowHome);
}

Text Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? Text(value) : Text();
}

Text HomeFromPasswordDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system names no limit, so a fixed size is used instead.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // Any failure yields an empty home, which makes ChooseFileLocations keep the files in the run
    // directory.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

bool EffectiveUserCanCreateFilesIn(const Text& directory) {
    // The kernel's own check for the effective user: permission bits, access control lists
    // and read-only mounts alike.
    return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

struct ChosenLocations {
    std::mutex mutex;
    // Starts empty, so the first call differs from any run directory, even the empty text, and
    // always chooses.
    std::optional<Text> runDirectory;  // the run directory they were chosen for
    FileLocations locations;
};

ChosenLocations& Chosen() {
    static ChosenLocations instance;
    return instance;
}

}  // namespace

FileLocations ChooseFileLocations(const FileLocationFacts& facts) {
    const Text& run = facts.runDirectory;
    const bool installed = Exists(Join(run, kInstalledDesktopEntry));
    const bool holdsFiles =
        Exists(Join(run, kChatPageFileName)) || Exists(Join(run, kSettingsFileName));
    // A portable folder that already holds chat.ini but is read-only still keeps its files there;
    // an installed tree never does while a home is known.
    if (facts.home.empty() ||
        (!installed && (holdsFiles || (facts.canCreateFilesIn && facts.canCreateFilesIn(run))))) {
        return {Join(run, kChatPageFileName), Join(run, kSettingsFileName),
                Join(run, kHistoryFileName), true};
    }
    const Text data =
        Join(BaseDirectory(facts.dataHome, facts.home, ".local/share"), kUserDirectoryName);
    const Text config =
        Join(BaseDirectory(facts.configHome, facts.home, ".config"), kUserDirectoryName);
    return {Join(data, kChatPageFileName), Join(config, kSettingsFileName),
            Join(data, kHistoryFileName), false};
}

FileLocationFacts CurrentFileLocationFacts() {
    Text home = Environment("HOME");
    if (home.empty()) {
        home = HomeFromPasswordDatabase();
    }
    return {RunDirectory(), home, Environment("XDG_DATA_HOME"), Environment("XDG_CONFIG_HOME"),
            EffectiveUserCanCreateFilesIn};
}

FileLocations ProgramFileLocations() {
    const Text run = RunDirectory();
    auto& chosen = Chosen();
    std::lock_guard lock(chosen.mutex);
    // The choice is remade only when the run directory changes, as after OverrideRunDirectory.
    if (chosen.runDirectory != run) {
        FileLocationFacts facts = CurrentFileLocationFacts();
        facts.runDirectory = run;
        chosen.locations = ChooseFileLocations(facts);
        chosen.runDirectory = run;
        if (!chosen.locations.besideProgram) {
            // A failure shows later as files that cannot be written, as in any directory
            // that refuses them.
            const auto directoryOf = [](const Text& path) {
                // The history shares the page's directory, so two calls cover all three files.
                return path.substr(0, path.find_last_of('/'));
            };
            CreateOwnerOnlyDirectories(directoryOf(chosen.locations.pageFile));
            CreateOwnerOnlyDirectories(directoryOf(chosen.locations.settingsFile));
        }
    }
    return chosen.locations;
}

bool CreateOwnerOnlyDirectories(const Text& directory) {
    // An empty path gives false here; an existing directory gives true with its permissions
    // untouched.
    if (directory.empty() || IsDirectory(directory)) {
        return IsDirectory(directory);
    }
    const std::size_t slash = directory.find_last_of('/');
    // The slash > 0 test stops "/a" from recursing into the empty text. A parent that fails is not
    // reported here; the mkdir below then fails for it.
    if (slash != Text::npos && slash > 0) {
        CreateOwnerOnlyDirectories(directory.substr(0, slash));
    }
    // mkdir applies the umask, which may only take bits away from 0700.
    if (::mkdir(directory.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        return false;
    }
    return IsDirectory(directory);
}

}  // namespace tavelo
