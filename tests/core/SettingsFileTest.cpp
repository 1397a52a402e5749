/*
 * Tests chat.ini in the run directory. Keys of the [pz] section are read with ReadSetting and
 * saved as the settings window does: three WriteSetting calls, then HideSettingsFile. The tests
 * cover saves into existing content, into a read-only file, and under a file-size limit that cuts
 * the write short. They also cover a save when the run directory cannot hold files. Each test
 * points the run directory at its own temp dir and undoes that afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/FileSystem.h"
#include "settings/SettingsFile.h"
#include "support/FileLimits.h"
#include "support/TempDir.h"
#include "support/UserHome.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The settings file of a run directory of its own.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { OverrideRunDirectory(dir_.path().string()); }
    void TearDown() override { OverrideRunDirectory(""); }

    // A save as the settings window does it.
    static void Save(const Text& nickname, const Text& botAvatar, const Text& ownAvatar) {
        WriteSetting("name1", nickname);
        WriteSetting("name2", botAvatar);
        WriteSetting("name3", ownAvatar);
        HideSettingsFile();
    }

    TempDir dir_;
    fs::path file_ = dir_ / "chat.ini";
};

TEST_F(SettingsFileTest, LivesInTheRunDirectory) {
    EXPECT_EQ(SettingsFilePath(), dir_.path().string() + "/chat.ini");
}

TEST_F(SettingsFileTest, NoFileReadsEmpty) {
    EXPECT_EQ(ReadSetting("name1"), "");
    EXPECT_EQ(ReadSetting("name2"), "");
    EXPECT_EQ(ReadSetting("name3"), "");
    // Reading a missing file gives empty values and does not create the file.
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(SettingsFileTest, FirstSaveCreatesTheFileMarkedHiddenSystemArchive) {
    const Text nickname = "\xC4\xFB\xC3\xCA";  // two characters of code page 936
    Save(nickname, "https://a.example/bot.png", "");

    EXPECT_EQ(ReadFileBytes(file_),
              "[pz]\r\nname1=" + nickname + "\r\nname2=https://a.example/bot.png\r\nname3=\r\n");
    EXPECT_EQ(ReadSetting("name1"), nickname);
    EXPECT_EQ(ReadSetting("name2"), "https://a.example/bot.png");
    EXPECT_EQ(ReadSetting("name3"), "");
    // The attribute value is checked only where the temp dir's filesystem supports user
    // attributes.
    if (test::UserAttributesWork(dir_.path())) {
        EXPECT_EQ(GetFileAttributes(SettingsFilePath()), 0x26u);
    }
}

// Existing keys are rewritten in place, and an empty value stays as "name1=". The missing name3 is
// added after the last line of [pz], before its blank line. The other sections, the LF-only lines
// and the unknown keys are kept as they were.
TEST_F(SettingsFileTest, SaveKeepsOtherSectionsAndKeysByteForByte) {
    const std::string before =
        "[window]\r\nname1=keep me\r\n\r\n"
        "[pz]\r\n; my bot\r\nname1=Old\r\nextra=still here\r\nname2=http://old\r\n\r\n"
        "[more]\nx = 1\n";
    WriteFileBytes(file_, before);
    Save("", "http://new", "http://own");

    EXPECT_EQ(ReadFileBytes(file_),
              "[window]\r\nname1=keep me\r\n\r\n"
              "[pz]\r\n; my bot\r\nname1=\r\nextra=still here\r\nname2=http://new\r\n"
              "name3=http://own\r\n\r\n"
              "[more]\nx = 1\n");
}

// The first save changes nothing, yet it leaves the file writable. So the second, identical save
// succeeds.
TEST_F(SettingsFileTest, ReadOnlyFileRefusesTheSaveButLosesItsMark) {
    WriteFileBytes(file_, "[pz]\r\nname1=Old\r\n");
    SetFileAttributes(SettingsFilePath(), kFileReadOnly);

    // The writes fail unnoticed; the marking that follows them clears read-only.
    Save("New", "", "");
    EXPECT_EQ(ReadSetting("name1"), "Old");
    EXPECT_EQ(GetFileAttributes(SettingsFilePath()) & kFileReadOnly, 0u);

    Save("New", "", "");
    EXPECT_EQ(ReadSetting("name1"), "New");
}

TEST_F(SettingsFileTest, SaveThatFailsHalfwayLeavesTheOldFile) {
    // A file larger than the writes may grow, as when the disk is full.
    const std::string before =
        "[pz]\r\nname1=Old\r\n[notes]\r\nn=" + std::string(64 * 1024, 'x') + "\r\n";
    // The file is 64 KiB, well over the 4096-byte limit, so the write cannot complete. Afterwards
    // the old file must still be intact.
    WriteFileBytes(file_, before);
    {
        // The limit lasts only for this block and is lifted before the file is read back.
        test::FileSizeLimit limit(4096);
        WriteSetting("name1", "New");
    }
    EXPECT_EQ(ReadFileBytes(file_), before);
    EXPECT_EQ(ReadSetting("name1"), "Old");
}

TEST_F(SettingsFileTest, RunDirectoryThatTakesNoFilesSendsTheSaveToTheConfigDirectory) {
    test::UserHome home;
    // The missing subdirectory cannot take files. The save goes to .config/tavelo/chat.ini under
    // the test's home directory, and the missing directory is not created.
    OverrideRunDirectory((dir_ / "missing").string());
    WriteSetting("name1", "New");
    HideSettingsFile();
    EXPECT_EQ(ReadSetting("name1"), "New");
    EXPECT_EQ(SettingsFilePath(), (home / ".config/tavelo/chat.ini").string());
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace tavelo
