/*
 * Checks how the answer-service settings are read from and written to chat.ini in a temporary run
 * directory, beside the [pz] section that the settings window saves. Each test points the run
 * directory at a fresh temporary directory, writes raw file bytes, then calls the read function,
 * the write function or a window-style save. It then compares the resulting bytes, the parsed
 * fields and the file's permission bits. Parameterised tables cover the accepted timeout values,
 * how a save sets the file mode when the answer section holds a key, and how writing the answer
 * section edits an existing file line by line.
 */
#include "settings/AnswerServiceSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "settings/SettingsFile.h"
#include "support/TempDir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::WriteFileBytes;

class AnswerServiceSettingsTest : public ::testing::Test {
protected:
    // Pointing the run directory at the temporary directory keeps every test away from the real
    // chat.ini.
    void SetUp() override { OverrideRunDirectory(dir_.path().string()); }
    // An empty path is passed after each test so that the override set in SetUp does not carry
    // over into the next test.
    void TearDown() override { OverrideRunDirectory(""); }

    // Returns the permission bits of chat.ini, including the set-id and sticky bits that the 07777
    // mask keeps, or 0 when stat fails, so a missing file reads as mode 0.
    unsigned Mode() const {
        struct stat status {};
        return ::stat(file_.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    // A save as the settings window does it.
    static void Save() {
        // The last two names are written empty too, so the expected file in SaveModeTest holds all
        // three keys, in this order, under [pz].
        WriteSetting("name1", "bot");
        WriteSetting("name2", "");
        WriteSetting("name3", "");
        HideSettingsFile();
    }

    test::TempDir dir_;
    // Declared after dir_, so dir_ is already constructed when this initialiser joins its path
    // with the file name.
    fs::path file_ = dir_ / "chat.ini";
};

// The section name is matched without regard to case ("[Answer]"), and blanks around keys and
// values are dropped (" url = ... "). The url key under [pz] is not taken for the answer url, and
// the [pz] name is still readable from the same file.
TEST_F(AnswerServiceSettingsTest, ReadsTheAnswerSectionBesideThePzSection) {
    WriteFileBytes(file_,
                   "[pz]\r\nname1=nick\r\nurl=wrong section\r\n[Answer]\r\n url = "
                   "http://127.0.0.1:8080/v1 \r\nmodel=qwen2.5-1.5b-instruct\r\nkey=sk-1\r\n");

    const AnswerServiceSettings settings = ReadAnswerServiceSettings();

    EXPECT_EQ(settings.url, "http://127.0.0.1:8080/v1");
    EXPECT_EQ(settings.model, "qwen2.5-1.5b-instruct");
    EXPECT_EQ(settings.key, "sk-1");
    EXPECT_TRUE(SettingsFileHoldsKey());
    EXPECT_EQ(ReadSetting("name1"), "nick");
}

// A missing file and a file without an answer section both give empty fields and report no key;
// the first expectation runs before any file is written.
TEST_F(AnswerServiceSettingsTest, MissingFileOrSectionReadsEmpty) {
    EXPECT_EQ(ReadAnswerServiceSettings().url, "");
    WriteFileBytes(file_, "[pz]\r\nname1=nick\r\n");

    const AnswerServiceSettings settings = ReadAnswerServiceSettings();

    EXPECT_EQ(settings.url, "");
    EXPECT_EQ(settings.model, "");
    EXPECT_EQ(settings.key, "");
    EXPECT_FALSE(SettingsFileHoldsKey());
}

// One timeout row: the gtest name, the line added after the url, and the milliseconds expected
// back.
struct TimeoutCase {
    const char* name;
    std::string line;
    std::int32_t timeoutMs;
};

// Lets gtest print a failing row by its name instead of as raw bytes.
void PrintTo(const TimeoutCase& row, std::ostream* os) {
    *os << row.name;
}

class TimeoutSettingTest : public AnswerServiceSettingsTest,
                           public ::testing::WithParamInterface<TimeoutCase> {};

// Only whole numbers of seconds from 1 to 300 are kept, times 1000; "timeout =  90  " gives 90000.
// Zero, negatives, a unit, a fraction, a value beyond int, an empty value and a missing line all
// read as 0.
TEST_P(TimeoutSettingTest, WholeSecondsInRangeOrTheUsualTimeOut) {
    WriteFileBytes(file_, "[answer]\r\nurl=http://127.0.0.1:8080/v1\r\n" + GetParam().line);

    EXPECT_EQ(ReadAnswerServiceSettings().timeoutMs, GetParam().timeoutMs);
}

// The lambda names each instance after its row, so every row name must stay letters, digits and
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeoutSettingTest,
    ::testing::Values(TimeoutCase{"missing", "", 0},
                      TimeoutCase{"a_minute", "timeout=60\r\n", 60000},
                      TimeoutCase{"blanks_around", "timeout =  90  \r\n", 90000},
                      TimeoutCase{"one_second", "timeout=1\r\n", 1000},
                      TimeoutCase{"longest", "timeout=300\r\n", 300000},
                      TimeoutCase{"too_long", "timeout=301\r\n", 0},
                      TimeoutCase{"zero", "timeout=0\r\n", 0},
                      TimeoutCase{"negative", "timeout=-5\r\n", 0},
                      TimeoutCase{"with_a_unit", "timeout=60s\r\n", 0},
                      TimeoutCase{"fraction", "timeout=1.5\r\n", 0},
                      TimeoutCase{"beyond_int", "timeout=99999999999999999999\r\n", 0},
                      TimeoutCase{"empty", "timeout=\r\n", 0}),
    [](const auto& row) { return std::string(row.param.name); });

// One save row: the lines placed under [answer], the mode set before the save and the mode
// expected after it.
struct ModeCase {
    const char* name;
    std::string answerSection;
    unsigned modeBefore;
    unsigned modeAfter;
};

void PrintTo(const ModeCase& row, std::ostream* os) {
    *os << row.name;
}

class SaveModeTest : public AnswerServiceSettingsTest,
                     public ::testing::WithParamInterface<ModeCase> {};

// Only an [answer] section whose key value is non-empty makes the save change the mode, and then
// to 0600, from 0644 or 0660. An empty key, or no [answer] lines at all, leaves 0644 alone.
TEST_P(SaveModeTest, FileHoldingAKeyIsOwnerOnlyAfterASave) {
    const std::string other = "[answer]\r\n" + GetParam().answerSection;
    WriteFileBytes(file_, "[pz]\r\nname1=old\r\n" + other);
    fs::permissions(file_, static_cast<fs::perms>(GetParam().modeBefore));

    Save();

    EXPECT_EQ(Mode(), GetParam().modeAfter);
    // The save writes section "pz" only; the answer section stays as it was.
    EXPECT_EQ(ReadFileBytes(file_), "[pz]\r\nname1=bot\r\nname2=\r\nname3=\r\n" + other);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveModeTest,
    ::testing::Values(
        ModeCase{"key_readable_by_all", "url=https://a.example/v1\r\nkey=sk-1\r\n", 0644, 0600},
        ModeCase{"key_readable_by_group", "key=sk-1\r\n", 0660, 0600},
        ModeCase{"key_already_owner_only", "key=sk-1\r\n", 0600, 0600},
        ModeCase{"empty_key_keeps_the_mode", "url=http://127.0.0.1/v1\r\nkey=\r\n", 0644, 0644},
        ModeCase{"no_answer_section_keeps_the_mode", "", 0644, 0644}),
    [](const auto& row) { return std::string(row.param.name); });

// One write row: the file before (nullopt means absent), the settings written, the exact bytes
// expected after, and the modes before and after. Both modes are 0 for the no-file row, where the
// mode is not checked.
struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nothing: no file yet
    AnswerServiceSettings settings;
    std::string after;
    unsigned modeBefore;
    unsigned modeAfter;
};

void PrintTo(const WriteCase& row, std::ostream* os) {
    *os << row.name;
}

class WriteAnswerSectionTest : public AnswerServiceSettingsTest,
                               public ::testing::WithParamInterface<WriteCase> {};

// Reading back must give the url, model and timeout that were written; the key is not compared
// because the write leaves an existing key line as it was.
TEST_P(WriteAnswerSectionTest, WritesUrlModelAndTimeoutAndKeepsEveryOtherLine) {
    const WriteCase& row = GetParam();
    if (row.before) {
        WriteFileBytes(file_, *row.before);
        fs::permissions(file_, static_cast<fs::perms>(row.modeBefore));
    }

    EXPECT_TRUE(WriteAnswerServiceSettings(row.settings));

    EXPECT_EQ(ReadFileBytes(file_), row.after);
    // The mode is compared only for rows that created the file with a mode before the write.
    if (row.before) {
        EXPECT_EQ(Mode(), row.modeAfter);
    }
    const AnswerServiceSettings read = ReadAnswerServiceSettings();
    EXPECT_EQ(read.url, row.settings.url);
    EXPECT_EQ(read.model, row.settings.model);
    EXPECT_EQ(read.timeoutMs, row.settings.timeoutMs);
}

// Traced through the rows: a missing file is created holding only an [answer] section, a zero
// timeout is written as an empty "timeout=" and 300000 as "timeout=300". An existing line keeps
// its text up to '=', such as " url =", and gets the new value with no blank. A model line not yet
// present goes after the section's last key line, before the blank line. A kept key raises 0644 to
// 0600, and files using bare line feeds stay that way.
INSTANTIATE_TEST_SUITE_P(
    Files, WriteAnswerSectionTest,
    ::testing::Values(
        WriteCase{"no_file_yet",
                  std::nullopt,
                  {.url = "http://127.0.0.1:8080/v1", .model = "qwen", .timeoutMs = 60000},
                  "[answer]\r\nurl=http://127.0.0.1:8080/v1\r\nmodel=qwen\r\ntimeout=60\r\n",
                  0,
                  0},
        WriteCase{"pz_section_only",
                  "[pz]\r\nname1=bot\r\nname2=\r\n",
                  {.url = "https://a.example/v1", .model = "m"},
                  "[pz]\r\nname1=bot\r\nname2=\r\n[answer]\r\nurl=https://a.example/v1\r\n"
                  "model=m\r\ntimeout=\r\n",
                  0644,
                  0644},
        WriteCase{"values_replaced_in_place_with_comments_key_and_other_sections_kept",
                  "; my settings\r\n[Answer]\r\nkey = sk-1\r\n url = old \r\nextra=x\r\n"
                  "timeout=5\r\n\r\n[pz]\r\nname1=bot\r\n",
                  {.url = "http://192.168.1.9:11434/v1", .model = "qwen2.5:1.5b"},
                  "; my settings\r\n[Answer]\r\nkey = sk-1\r\n url =http://192.168.1.9:11434/v1\r\n"
                  "extra=x\r\ntimeout=\r\nmodel=qwen2.5:1.5b\r\n\r\n[pz]\r\nname1=bot\r\n",
                  0644,
                  0600},
        WriteCase{"line_feeds_kept",
                  "[pz]\nname1=bot\n[answer]\nurl=x\n",
                  {.url = "", .model = "", .timeoutMs = 300000},
                  "[pz]\nname1=bot\n[answer]\nurl=\nmodel=\ntimeout=300\n",
                  0600,
                  0600}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tavelo
