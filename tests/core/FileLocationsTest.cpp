/*
 * Tests where the page file ct7.html, the settings file chat.ini and history.db are placed. They
 * go beside the program when the run directory can take them or already holds one of them, and the
 * tree is not an installed one. Otherwise they go into the user's XDG data and config directories
 * under "tavelo". A table drives ChooseFileLocations through FileLocationFacts with a fake
 * permission probe. Fixtures then exercise ProgramFileLocations via OverrideRunDirectory, checking
 * that new directories and the saved settings file are owner-only, and one case runs in a child
 * process as an ordinary user.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileLocations.h"
#include "platform/FileSystem.h"
#include "settings/SettingsFile.h"
#include "support/OrdinaryUser.h"
#include "support/TempDir.h"
#include "support/UserHome.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::kNobody;
using test::TempDir;
using test::UserHome;
using test::WriteFileBytes;

// Keeps only the permission and special bits (07777), without the file-type bits. A failed stat
// leaves the zeroed struct, so a missing path reads as 0.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Puts the desktop entry of an installed tree where the install step puts it, relative to
// the program's directory `bin`.
void MakeInstalledTree(const fs::path& bin) {
    // lexically_normal folds any "." or ".." components of kInstalledDesktopEntry, so
    // create_directories receives a plain parent path.
    const fs::path entry = (bin / std::string(kInstalledDesktopEntry)).lexically_normal();
    fs::create_directories(entry.parent_path());
    WriteFileBytes(entry, "[Desktop Entry]\n");
}

struct ChoiceCase {
    const char* name;
    bool canCreate;          // what the permission probe answers for the run directory
    const char* runHolds;    // a file already in the run directory, or ""
    bool installed;          // the run directory is the program directory of an installed tree
    const char* dataHome;    // $XDG_DATA_HOME ("" when unset)
    const char* configHome;  // $XDG_CONFIG_HOME
    bool hasHome;
    // Where the files go: "RUN", "HOME" or "ROOT" (this case's temporary directory) begin
    // the expected directory.
    const char* pageDirectory;
    const char* settingsDirectory;
};

class FileLocationChoice : public ::testing::TestWithParam<ChoiceCase> {
protected:
    // Replaces a leading RUN, HOME or ROOT with this case's directory, so "HOME/.config/tavelo"
    // becomes the temporary home followed by "/.config/tavelo". A pattern without one comes back
    // unchanged. That includes "" and the relative "data", which therefore reach the chooser
    // exactly as given.
    Text Expand(std::string pattern) const {
        for (const auto& [name, value] : {std::pair<std::string, fs::path>{"RUN", run_},
                                          {"HOME", home_},
                                          {"ROOT", dir_.path()}}) {
            if (pattern.rfind(name, 0) == 0) {
                return value.string() + pattern.substr(name.size());
            }
        }
        return pattern;
    }

    TempDir dir_;
    // Members initialise in declaration order, so dir_ exists before run_ and home_ are built from
    // it.
    fs::path run_ = dir_ / "opt/bin";
    fs::path home_ = dir_ / "home";
};

TEST_P(FileLocationChoice, PicksTheRunDirectoryOrTheUsersDirectories) {
    const ChoiceCase& c = GetParam();
    fs::create_directories(run_);
    fs::create_directories(home_);
    // An empty runHolds places nothing. Otherwise an empty file of that name stands for one left
    // in the run directory by an earlier run.
    if (*c.runHolds != '\0') {
        WriteFileBytes(run_ / c.runHolds, "");
    }
    if (c.installed) {
        MakeInstalledTree(run_);
    }
    std::vector<Text> probed;
    // With hasHome false the home is an empty Text. The probe records every directory it is asked
    // about and answers canCreate, which sets writability without touching real permissions.
    const FileLocationFacts facts{run_.string(), c.hasHome ? home_.string() : Text(),
                                  Expand(c.dataHome), Expand(c.configHome),
                                  [&](const Text& directory) {
                                      probed.push_back(directory);
                                      return c.canCreate;
                                  }};

    const FileLocations chosen = ChooseFileLocations(facts);

    EXPECT_EQ(chosen.pageFile, Expand(c.pageDirectory) + "/ct7.html");
    EXPECT_EQ(chosen.settingsFile, Expand(c.settingsDirectory) + "/chat.ini");
    EXPECT_EQ(chosen.historyFile, Expand(c.pageDirectory) + "/history.db");
    // besideProgram must be true exactly when the page goes to the run directory.
    EXPECT_EQ(chosen.besideProgram, std::string(c.pageDirectory) == "RUN");
    for (const Text& directory : probed) {
        EXPECT_EQ(directory, run_.string()) << "only the run directory is probed";
    }
    // Choosing creates nothing.
    EXPECT_FALSE(fs::exists(home_ / ".config"));
    EXPECT_FALSE(fs::exists(home_ / ".local"));
}

// A file already beside the program keeps both files there, even when the probe says nothing new
// can be created. XDG homes count only when absolute. Without a home, the run directory is used
// whatever the probe answers. An installed tree overrides both the probe and an existing file.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileLocationChoice,
    ::testing::Values(
        ChoiceCase{"writable_run_directory", true, "", false, "", "", true, "RUN", "RUN"},
        ChoiceCase{"run_directory_holding_the_page", false, "ct7.html", false, "", "", true, "RUN",
                   "RUN"},
        ChoiceCase{"run_directory_holding_the_settings", false, "chat.ini", false, "", "", true,
                   "RUN", "RUN"},
        ChoiceCase{"closed_run_directory", false, "", false, "", "", true,
                   "HOME/.local/share/tavelo", "HOME/.config/tavelo"},
        ChoiceCase{"closed_run_directory_with_xdg_homes", false, "", false, "ROOT/data",
                   "ROOT/config", true, "ROOT/data/tavelo", "ROOT/config/tavelo"},
        ChoiceCase{"relative_xdg_homes_do_not_count", false, "", false, "data", "config", true,
                   "HOME/.local/share/tavelo", "HOME/.config/tavelo"},
        // An installed program never writes into its own directory, not even when run by
        // someone who could (root), and not from a file an earlier such run left there.
        ChoiceCase{"installed_tree", true, "ct7.html", true, "", "", true,
                   "HOME/.local/share/tavelo", "HOME/.config/tavelo"},
        ChoiceCase{"no_home_directory", false, "", false, "", "", false, "RUN", "RUN"}),
    [](const auto& row) { return std::string(row.param.name); });

// The decision of the process, with a home of the test's own.
class ProgramFileLocationsTest : public ::testing::Test {
protected:
    // Clears the override so later tests see the real executable directory again.
    void TearDown() override { OverrideRunDirectory(""); }

    UserHome home_;
    TempDir dir_;
};

TEST_F(ProgramFileLocationsTest, WritableRunDirectoryKeepsBothFilesBesideTheProgram) {
    OverrideRunDirectory(dir_.path().string());
    const FileLocations chosen = ProgramFileLocations();
    EXPECT_TRUE(chosen.besideProgram);
    EXPECT_EQ(chosen.pageFile, (dir_ / "ct7.html").string());
    EXPECT_EQ(chosen.settingsFile, (dir_ / "chat.ini").string());
    EXPECT_EQ(chosen.historyFile, (dir_ / "history.db").string());
    EXPECT_EQ(SettingsFilePath(), chosen.settingsFile);
    // Keeping the files beside the program must leave the test's home untouched.
    EXPECT_TRUE(fs::is_empty(home_.path()));
}

TEST_F(ProgramFileLocationsTest, InstalledProgramCreatesTheUsersDirectoriesOwnerOnly) {
    const fs::path bin = dir_ / "usr/bin";
    fs::create_directories(bin);
    MakeInstalledTree(bin);
    // An existing directory keeps its permissions; the new ones get 0700.
    fs::create_directories(home_ / ".local");
    // This existing directory must keep 0755. The four directories created beneath and beside it
    // must get 0700.
    fs::permissions(home_ / ".local", fs::perms(0755));
    OverrideRunDirectory(bin.string());

    const FileLocations chosen = ProgramFileLocations();

    EXPECT_FALSE(chosen.besideProgram);
    EXPECT_EQ(chosen.pageFile, (home_ / ".local/share/tavelo/ct7.html").string());
    EXPECT_EQ(chosen.settingsFile, (home_ / ".config/tavelo/chat.ini").string());
    EXPECT_EQ(chosen.historyFile, (home_ / ".local/share/tavelo/history.db").string());
    EXPECT_EQ(ModeOf(home_ / ".local"), 0755u);
    for (const char* created :
         {".local/share", ".local/share/tavelo", ".config", ".config/tavelo"}) {
        EXPECT_EQ(ModeOf(home_ / created), 0700u) << created;
    }
}

TEST_F(ProgramFileLocationsTest, SettingsSavedInTheConfigDirectoryAreOwnerOnly) {
    const fs::path bin = dir_ / "usr/bin";
    fs::create_directories(bin);
    MakeInstalledTree(bin);
    // An absolute XDG_CONFIG_HOME moves the settings to dir_/config/tavelo instead of the home's
    // .config.
    home_.Set("XDG_CONFIG_HOME", (dir_ / "config").string());
    OverrideRunDirectory(bin.string());

    WriteSetting("name1", "Lemon");
    WriteSetting("name2", "");
    HideSettingsFile();

    const fs::path file = dir_ / "config/tavelo/chat.ini";
    EXPECT_EQ(SettingsFilePath(), file.string());
    // The saved file holds a "[pz]" section with CRLF line ends, and an empty value is still
    // written as "name2=".
    EXPECT_EQ(test::ReadFileBytes(file), "[pz]\r\nname1=Lemon\r\nname2=\r\n");
    EXPECT_EQ(ReadSetting("name1"), "Lemon");
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(dir_ / "config/tavelo"), 0700u);
    // Nothing is written beside an installed program.
    EXPECT_FALSE(fs::exists(bin / "chat.ini"));
}

// What a child process, run as an ordinary user, found: one line per item.
std::vector<std::string> RunAsUnprivilegedUser(const fs::path& runDirectory, const fs::path& home) {
    // The child sets its own HOME and clears both XDG variables, so the default ~/.local/share and
    // ~/.config paths are expected. Its findings come back as text, one item per line: page path,
    // settings path, beside or apart, and the read setting.
    const std::string text = test::RunAsOrdinaryUser([&] {
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        OverrideRunDirectory(runDirectory.string());
        const FileLocations chosen = ProgramFileLocations();
        WriteSetting("name1", "Lemon");
        HideSettingsFile();
        std::ostringstream report;
        report << chosen.pageFile << '\n'
               << chosen.settingsFile << '\n'
               << (chosen.besideProgram ? "beside" : "apart") << '\n'
               << ReadSetting("name1") << '\n';
        return report.str();
    });
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The real permission check, as an ordinary user meets a program installed by root (or, when
// the tests do not run as root, in a directory without write permission).
TEST(FileLocationsAsUser, ADirectoryTheUserCannotWriteSendsTheFilesHome) {
    TempDir dir;
    // 0755 lets the ordinary user pass through the temporary directory to reach bin and home.
    fs::permissions(dir.path(), fs::perms(0755));
    const fs::path bin = dir / "bin";
    const fs::path home = dir / "home";
    fs::create_directories(bin);
    fs::create_directories(home);
    // As root, bin stays root-owned and so is unwritable for the ordinary user, while home is
    // handed to that user. Without root, bin is made 0555 so the current user cannot create files
    // in it.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
    } else {
        fs::permissions(bin, fs::perms(0555));
    }

    const std::vector<std::string> found = RunAsUnprivilegedUser(bin, home);

    // If the child did not report four lines, the first line it wrote, if any, is shown with the
    // failure.
    ASSERT_EQ(found.size(), 4u) << (found.empty() ? "" : found[0]);
    EXPECT_EQ(found[0], (home / ".local/share/tavelo/ct7.html").string());
    EXPECT_EQ(found[1], (home / ".config/tavelo/chat.ini").string());
    EXPECT_EQ(found[2], "apart");
    EXPECT_EQ(found[3], "Lemon");
    EXPECT_EQ(ModeOf(home / ".config/tavelo/chat.ini"), 0600u);
    // bin must stay empty: neither the permission check nor the settings write may leave a file
    // there.
    EXPECT_TRUE(fs::is_empty(bin));
}

}  // namespace
}  // namespace tavelo
