// Where the program keeps its files: the chat page "ct7.html", the settings file "chat.ini"
// and the kept conversation "history.db". A portable folder keeps them beside the program; an
// installed program, or one whose directory the user cannot write, keeps the page and the
// history in the user's data directory and the settings in the user's config directory (XDG
// base directories).
#pragma once

#include <functional>
#include <string_view>

#include "text/Text.h"

namespace tavelo {

constexpr std::string_view kChatPageFileName = "ct7.html";
constexpr std::string_view kSettingsFileName = "chat.ini";
constexpr std::string_view kHistoryFileName = "history.db";
// The directory of the program's own files inside the user's data and config directories.
constexpr std::string_view kUserDirectoryName = "tavelo";

// The desktop entry that the install step puts into an installed tree, relative to the
// directory that holds the installed program. Its presence tells an installed copy.
extern const std::string_view kInstalledDesktopEntry;

// Where the files live.
struct FileLocations {
    Text pageFile;
    Text settingsFile;
    Text historyFile;  // always beside the page
    // All beside the program, in the run directory.
    bool besideProgram = false;
};

// What the choice depends on, as the process finds it.
struct FileLocationFacts {
    Text runDirectory;
    Text home;        // the user's home directory
    Text dataHome;    // $XDG_DATA_HOME as set (possibly empty)
    Text configHome;  // $XDG_CONFIG_HOME as set (possibly empty)
    // Whether the user may create files in a directory.
    std::function<bool(const Text& directory)> canCreateFilesIn;
};

// The choice. The files stay beside the program, as a portable folder has them, when the
// run directory is not an installed tree (no kInstalledDesktopEntry beside it) and either
// already holds the page or the settings or lets the user create files. Otherwise the page
// and the history go to "<data home>/tavelo" and the settings to "<config home>/tavelo", where a
// data or config home that is unset or not absolute means "~/.local/share" or "~/.config". Without
// a home directory nothing better is known than the run directory. Looks at the files only; creates
// nothing.
FileLocations ChooseFileLocations(const FileLocationFacts& facts);

// The facts of this process: RunDirectory(), $HOME (else the password database's entry),
// the two XDG variables, and the effective user's write and search permission.
FileLocationFacts CurrentFileLocationFacts();

// The locations for this start: chosen once for the current run directory, and again only
// when a test changes the run directory. When they lie in the user's directories, those are
// created as needed, each new one readable, writable and searchable by its owner only.
FileLocations ProgramFileLocations();

// Creates the directory and every missing parent with permission 0700; directories that
// exist keep theirs. False when the directory is not there afterwards.
bool CreateOwnerOnlyDirectories(const Text& directory);

}  // namespace tavelo
