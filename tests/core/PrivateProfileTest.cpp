/*
 * Tests GetPrivateProfileString and WritePrivateProfileString on files in a temporary directory.
 * Read rows write raw bytes and check the value found for a section and key. They cover ASCII case
 * folding of names, trimming of blanks and Ctrl+Z, one pair of quotes stripped, CR, LF and mixed
 * line ends, and files marked as UTF-8 or UTF-16 turned into code page 936, with "?" for what
 * cannot be shown. Cut rows check that a value is shortened to fit the buffer without splitting a
 * two-byte character. Write rows compare the whole file afterwards and read the value back, and
 * plain tests cover untouched bytes, key order, refused names, read-only files, directories and
 * pipes.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/PrivateProfile.h"
#include "support/TempDir.h"
#include "support/Utf16LeFile.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::ReadFileBytes;
using test::TempDir;
using test::Utf16LeFile;
using test::WriteFileBytes;

// Large enough for every value except the long ones in the cut rows; a read returns at most one
// byte fewer than this.
constexpr std::size_t kBuffer = 10240;

// "丂" is 81 40; 81 41 and 81 61 are two other characters whose second bytes are "A" and "a".
const std::string kTrailUpperA = "\x81\x41";
const std::string kTrailLowerA = "\x81\x61";
// A character whose second byte is "]".
const std::string kTrailBracket = "\x81\x5D";
// The euro sign, a character of one byte in code page 936.
const std::string kEuro = "\x80";

// One read: the raw file bytes, the section and key asked for, and the value expected. An empty
// expected value stands for both an empty entry and a missing one.
struct ReadCase {
    const char* name;
    std::string content;
    std::string section, key;
    std::string expected;
};

void PrintTo(const ReadCase& row, std::ostream* os) {
    *os << row.name;
}

// Each test gets its own temporary directory, so rows never see each other's file.
class ProfileReadTest : public ::testing::TestWithParam<ReadCase> {
protected:
    TempDir dir_;
    Text path_ = (dir_ / "chat.ini").string();
};

TEST_P(ProfileReadTest, Reads) {
    const ReadCase& c = GetParam();
    WriteFileBytes(path_, c.content);
    // Every value in these rows is far shorter than kBuffer, so no row here is cut.
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, kBuffer, path_), c.expected);
}

// Only the first section of a given name is searched, so the later [pz] in
// only_the_first_section_of_a_name reads empty. Keys before any header, keys under [] and an entry
// with no name never count as name1 of [pz]. Text after a closing bracket is ignored, and an
// unclosed header opens no section. One matching pair of quotes around the trimmed value is
// dropped while blanks inside it stay. A zero byte ends the value first, so "ab keeps its lone
// quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadTest,
    ::testing::Values(
        ReadCase{"plain", "[pz]\r\nname1=Bot\r\n", "pz", "name1", "Bot"},
        ReadCase{"names_ignore_ascii_case", "[PZ]\r\nNaMe1=Bot\r\n", "pz", "name1", "Bot"},
        ReadCase{"blanks_around_names_and_values", " [ pz ] \r\n\t name1 \t= \tBot Two \t\r\n",
                 "pz", "name1", "Bot Two"},
        ReadCase{"line_feeds_only", "[pz]\nname1=Bot\nname2=x\n", "pz", "name2", "x"},
        ReadCase{"no_line_end_at_the_end", "[pz]\r\nname1=Bot", "pz", "name1", "Bot"},
        ReadCase{"value_holding_equals", "[pz]\r\nname2=http://a/?b=c\r\n", "pz", "name2",
                 "http://a/?b=c"},
        ReadCase{"empty_value", "[pz]\r\nname1=\r\n", "pz", "name1", ""},
        ReadCase{"key_without_equals", "[pz]\r\nname1\r\n", "pz", "name1", ""},
        ReadCase{"missing_key", "[pz]\r\nname1=a\r\n", "pz", "name2", ""},
        ReadCase{"missing_section", "[other]\r\nname1=a\r\n", "pz", "name1", ""},
        ReadCase{"empty_file", "", "pz", "name1", ""},
        ReadCase{"key_before_any_section", "name1=a\r\n[pz]\r\n", "pz", "name1", ""},
        ReadCase{"key_of_the_next_section", "[pz]\r\nname2=b\r\n[x]\r\nname1=a\r\n", "pz", "name1",
                 ""},
        ReadCase{"commented_out", "[pz]\r\n;name1=a\r\n", "pz", "name1", ""},
        ReadCase{"first_of_two_entries", "[pz]\r\nname1=a\r\nname1=b\r\n", "pz", "name1", "a"},
        ReadCase{"only_the_first_section_of_a_name", "[pz]\r\n[x]\r\n[pz]\r\nname1=a\r\n", "pz",
                 "name1", ""},
        ReadCase{"after_a_utf8_mark", "\xEF\xBB\xBF[pz]\r\nname1=a\r\n", "pz", "name1", "a"},
        ReadCase{"two_byte_value", "[pz]\r\nname1=\xC4\xFB\xBA\xC3\r\n", "pz", "name1",
                 "\xC4\xFB\xBA\xC3"},
        ReadCase{"trail_byte_letters_keep_their_case",
                 "[pz]\r\n" + kTrailLowerA + "=a\r\n" + kTrailUpperA + "=b\r\n", "pz", kTrailUpperA,
                 "b"},
        ReadCase{"trail_byte_bracket_in_a_section_name", "[" + kTrailBracket + "]\r\nk=v\r\n",
                 kTrailBracket, "k", "v"},
        ReadCase{"blank_lines_between", "[pz]\r\n\r\n \t \r\nname1=a\r\n", "pz", "name1", "a"},
        ReadCase{"text_after_the_closing_bracket", "[pz] ; note\r\nname1=a\r\n", "pz", "name1",
                 "a"},
        ReadCase{"unclosed_header_opens_no_section", "[pz\r\nname1=a\r\n", "pz", "name1", ""},
        ReadCase{"semicolon_inside_a_value_stays", "[pz]\r\nname1=a ; b\r\n", "pz", "name1",
                 "a ; b"},
        ReadCase{"double_quotes_are_dropped", "[pz]\r\nname1=\"val2\"\r\n", "pz", "name1", "val2"},
        ReadCase{"single_quotes_are_dropped", "[pz]\r\nname1='val2'\r\n", "pz", "name1", "val2"},
        ReadCase{"quotes_keep_blanks", "[pz]\r\nname1 = \" a b \" \r\n", "pz", "name1", " a b "},
        ReadCase{"one_pair_of_quotes_only", "[pz]\r\nname1=\"\"a\"\"\r\n", "pz", "name1", "\"a\""},
        ReadCase{"unmatched_quotes_stay", "[pz]\r\nname1=\"a'\r\n", "pz", "name1", "\"a'"},
        ReadCase{"lone_quote_stays", "[pz]\r\nname1=\"\r\n", "pz", "name1", "\""},
        ReadCase{"quotes_inside_stay", "[pz]\r\nname1=a\"b\"\r\n", "pz", "name1", "a\"b\""},
        ReadCase{"carriage_returns_only",
                 "[section1]\rname1=val1\rname2=\"val2\"\rname3\rname4=a\r[section2]\r", "section1",
                 "name4", "a"},
        ReadCase{"carriage_returns_only_quoted",
                 "[section1]\rname1=val1\rname2=\"val2\"\rname3\rname4=a\r[section2]\r", "section1",
                 "name2", "val2"},
        ReadCase{"carriage_returns_only_no_key_of_the_next_section",
                 "[section1]\rname1=val1\r[section2]\rname5=b\r", "section1", "name5", ""},
        ReadCase{"mixed_line_ends", "[x]\r\nk=1\n[pz]\rname1=a\r\n", "pz", "name1", "a"},
        ReadCase{"empty_section_name_holds_its_own_keys",
                 "\r\nname1=no_section\r\n[]\r\nname1=empty_section\r\n[pz]\r\n=no_key\r\n[t]\r\n",
                 "pz", "name1", ""},
        ReadCase{"empty_section_name_is_not_looked_up", "[]\r\nname1=a\r\n", "", "name1", ""},
        ReadCase{"utf8_mark_value_in_code_page_936",
                 "\xEF\xBB\xBF[pz]\r\nname1=\xE4\xBD\xA0\xE5\xA5\xBD\r\n", "pz", "name1",
                 "\xC4\xE3\xBA\xC3"},
        ReadCase{"utf8_mark_character_outside_code_page_936",
                 "\xEF\xBB\xBF[pz]\r\nname1=a\xF0\x9F\x98\x80"
                 "b\r\n",
                 "pz", "name1", "a?b"},
        ReadCase{"utf8_mark_chinese_key", "\xEF\xBB\xBF[pz]\r\n\xE5\xB0\x8F=x\r\n", "pz",
                 "\xD0\xA1", "x"},
        ReadCase{"utf8_mark_ill_formed_bytes", "\xEF\xBB\xBF[pz]\r\nname1=a\xC4\xE3\r\n", "pz",
                 "name1", "a??"},
        // Byte 0x80 is the euro sign on its own, never the first byte of a pair.
        ReadCase{"euro_sign_section", "[" + kEuro + "]\r\nk=v\r\n", kEuro, "k", "v"},
        ReadCase{"euro_sign_before_equals", "[pz]\r\nk" + kEuro + "=v\r\n", "pz", "k" + kEuro, "v"},
        ReadCase{"euro_sign_before_a_two_byte_character",
                 "[pz]\r\nname1=" + kEuro + "\xC4\xE3" + kEuro + "\r\n", "pz", "name1",
                 kEuro + "\xC4\xE3" + kEuro},
        // Ctrl+Z counts as a blank around names and values, not inside them.
        ReadCase{"ctrl_z_around_names_and_values",
                 "\x1A[\x1Apz\x1A]\x1A\r\n\x1A"
                 "name1\x1A=\x1A"
                 "Bot\x1A"
                 "Two\x1A\r\n",
                 "pz", "name1",
                 "Bot\x1A"
                 "Two"},
        ReadCase{"ctrl_z_outside_quotes", "[pz]\r\nname1=\x1A\" a \"\x1A\r\n", "pz", "name1",
                 " a "},
        // A zero byte ends the value before its quotation marks are looked at.
        ReadCase{"zero_byte_inside_quotes", "[pz]\r\nname1=\"ab\0cd\"\r\n"s, "pz", "name1", "\"ab"},
        ReadCase{"zero_byte_after_the_closing_quote", "[pz]\r\nname1=\"ab\"\0cd\r\n"s, "pz",
                 "name1", "ab"},
        ReadCase{"zero_byte_keeps_the_blank_before_it", "[pz]\r\nname1=ab \0cd\r\n"s, "pz", "name1",
                 "ab "},
        ReadCase{"utf16_mark_value_in_code_page_936",
                 Utf16LeFile(u"[pz]\r\nname1=\u4F60\u597D\r\n"), "pz", "name1", "\xC4\xE3\xBA\xC3"},
        ReadCase{"utf16_mark_chinese_section_and_key",
                 Utf16LeFile(u"[\u5C0F]\nname1=a\n[pz]\n\u5C0F=b\n"), "pz", "\xD0\xA1", "b"},
        ReadCase{"utf16_mark_euro_sign", Utf16LeFile(u"[pz]\rname1=\u20AC\r"), "pz", "name1",
                 kEuro},
        ReadCase{"utf16_mark_character_outside_code_page_936",
                 Utf16LeFile(u"[pz]\r\nname1=a\U0001F600b\r\n"), "pz", "name1", "a?b"},
        ReadCase{"utf16_mark_lone_surrogate", Utf16LeFile(u"[pz]\r\nname1=a\xDC00\xD800\r\n"), "pz",
                 "name1", "a??"},
        ReadCase{"utf16_mark_zero_unit_inside_quotes",
                 Utf16LeFile(u"[pz]\r\nname1=\"ab\0cd\"\r\n"s), "pz", "name1", "\"ab"},
        ReadCase{"utf16_mark_odd_last_byte", Utf16LeFile(u"[pz]\r\nname1=ab") + "\x0A", "pz",
                 "name1", "ab"}),
    [](const auto& row) { return std::string(row.param.name); });

// A missing file, a directory and a named pipe all read as empty.
TEST(ProfileRead, MissingFileOrOtherThanAFileReadsEmpty) {
    TempDir dir;
    EXPECT_EQ(GetPrivateProfileString("pz", "name1", kBuffer, (dir / "none.ini").string()), "");
    EXPECT_EQ(GetPrivateProfileString("pz", "name1", kBuffer, dir.path().string()), "");
    // A named pipe that nobody writes to: the read must not wait for a writer, and a write
    // must not replace it.
    const Text pipe = (dir / "chat.ini").string();
    // The read returning at all shows that it did not block waiting for a writer on the pipe.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(GetPrivateProfileString("pz", "name1", kBuffer, pipe), "");
    EXPECT_FALSE(WritePrivateProfileString("pz", "name1", "v", pipe));
    // The refused write must leave the pipe a pipe rather than a regular file in its place.
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// expectedLength is how many leading bytes of value the read should return; buffer defaults to
// kBuffer.
struct CutCase {
    const char* name;
    std::string value;
    std::size_t expectedLength;
    std::size_t buffer = kBuffer;
};

void PrintTo(const CutCase& row, std::ostream* os) {
    *os << row.name;
}

class ProfileCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(ProfileCutTest, LongValuesAreCutToTheBuffer) {
    const CutCase& c = GetParam();
    TempDir dir;
    const Text path = (dir / "chat.ini").string();
    // The value is the only entry of [pz], with CR LF line ends.
    WriteFileBytes(path, "[pz]\r\nname1=" + c.value + "\r\n");
    // The expected value is a prefix of the written one, so a cut may drop trailing bytes but
    // never alter any.
    EXPECT_EQ(GetPrivateProfileString("pz", "name1", c.buffer, path),
              c.value.substr(0, c.expectedLength));
}

// With a 10240-byte buffer, at most 10239 bytes come back. In character_across_the_cut, the
// two-byte character would take bytes 10239 and 10240, so it is dropped and 10238 remain. In
// character_ending_at_the_cut it takes 10238 and 10239, so it fits. In euro_signs_to_the_cut, the
// three one-byte signs fill 3 of the 4 usable bytes, and the two-byte character needs 2, so 3 come
// back.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileCutTest,
    ::testing::Values(
        CutCase{"fits_exactly", std::string(10239, 'a'), 10239},
        CutCase{"one_byte_over", std::string(10240, 'a'), 10239},
        CutCase{"far_over", std::string(50000, 'a'), 10239},
        // 10238 ASCII bytes and a two-byte character: it does not fit whole.
        CutCase{"character_across_the_cut", std::string(10238, 'a') + "\xC4\xE3" + "b", 10238},
        CutCase{"character_ending_at_the_cut", std::string(10237, 'a') + "\xC4\xE3" + "b", 10239},
        // The euro sign is one byte, so it fits where a two-byte character would not, and the
        // character after it is not torn apart.
        CutCase{"euro_sign_alone_in_a_buffer_of_two", kEuro + "abc", 1, 2},
        CutCase{"euro_sign_before_a_two_byte_character", kEuro + "\xC4\xE3", 1, 3},
        CutCase{"euro_signs_to_the_cut", kEuro + kEuro + kEuro + "\xC4\xE3", 3, 5}),
    [](const auto& row) { return std::string(row.param.name); });

// One write of key into section pz: the file before it, the exact bytes expected after it, and the
// value a read then returns.
struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // no file when absent
    std::string key, value;
    std::string expected;
    std::optional<std::string> readBack;  // when it is not `value`
};

void PrintTo(const WriteCase& row, std::ostream* os) {
    *os << row.name;
}

class ProfileWriteTest : public ::testing::TestWithParam<WriteCase> {
protected:
    TempDir dir_;
    Text path_ = (dir_ / "chat.ini").string();
};

TEST_P(ProfileWriteTest, Writes) {
    const WriteCase& c = GetParam();
    // Without a before file, the write itself must create it.
    if (c.before) {
        WriteFileBytes(path_, *c.before);
    }
    EXPECT_TRUE(WritePrivateProfileString("pz", c.key, c.value, path_));
    // Comparing the whole file checks line ends, marks and every untouched byte, not just the
    // entry.
    EXPECT_EQ(ReadFileBytes(path_), c.expected);
    // Reading back shows that the reader finds the written line again, with quotes, Ctrl+Z and
    // zero bytes handled as on reading.
    EXPECT_EQ(GetPrivateProfileString("pz", c.key, kBuffer, path_), c.readBack.value_or(c.value));
}

// A new key goes right after the section's last entry, or after its header when it has none, ahead
// of any blank or comment line. A new section goes at the end, after a line end is added to an
// unterminated last line. Line ends follow the file, and UTF-8 and UTF-16 files get the value
// converted from code page 936. Each CR and LF in a value becomes a blank, so
// line_breaks_cannot_add_keys yields one line holding two spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWriteTest,
    ::testing::Values(
        WriteCase{"new_file", std::nullopt, "name1", "Bot", "[pz]\r\nname1=Bot\r\n"},
        WriteCase{"empty_file", "", "name1", "Bot", "[pz]\r\nname1=Bot\r\n"},
        WriteCase{"empty_value_keeps_the_key", "[pz]\r\nname1=Old\r\n", "name1", "",
                  "[pz]\r\nname1=\r\n"},
        WriteCase{"existing_entry_keeps_its_spelling", "[PZ]\r\n  NAME1 = Old \r\nx=1\r\n", "name1",
                  "New", "[PZ]\r\n  NAME1 =New\r\nx=1\r\n"},
        WriteCase{"bare_key_gets_its_equals", "[pz]\r\nname1\r\n", "name1", "Bot",
                  "[pz]\r\nname1=Bot\r\n"},
        WriteCase{"new_key_after_the_last_entry", "[pz]\r\nname1=a\r\n\r\n[b]\r\nk=v\r\n", "name2",
                  "b", "[pz]\r\nname1=a\r\nname2=b\r\n\r\n[b]\r\nk=v\r\n"},
        WriteCase{"new_key_in_a_section_without_entries", "[pz]\r\n;note\r\n[b]\r\n", "name1", "a",
                  "[pz]\r\nname1=a\r\n;note\r\n[b]\r\n"},
        WriteCase{"new_key_on_an_unterminated_last_line", "[pz]\r\nname1=a", "name2", "b",
                  "[pz]\r\nname1=a\r\nname2=b\r\n"},
        WriteCase{"new_section_at_the_end", "[a]\r\nk=v\r\n", "name1", "x",
                  "[a]\r\nk=v\r\n[pz]\r\nname1=x\r\n"},
        WriteCase{"new_section_after_an_unterminated_line", "[a]\r\nk=v", "name1", "x",
                  "[a]\r\nk=v\r\n[pz]\r\nname1=x\r\n"},
        WriteCase{"line_feed_file_gets_line_feeds", "[a]\nk=v\n", "name1", "x",
                  "[a]\nk=v\n[pz]\nname1=x\n"},
        WriteCase{"utf8_mark_stays", "\xEF\xBB\xBF[pz]\r\nname1=a\r\n", "name1", "b",
                  "\xEF\xBB\xBF[pz]\r\nname1=b\r\n"},
        WriteCase{"only_the_first_section_of_a_name", "[pz]\r\n[x]\r\n[pz]\r\nname1=a\r\n", "name1",
                  "b", "[pz]\r\nname1=b\r\n[x]\r\n[pz]\r\nname1=a\r\n"},
        WriteCase{"line_breaks_cannot_add_keys", std::nullopt, "name1", "a\r\nname2=evil",
                  "[pz]\r\nname1=a  name2=evil\r\n", "a  name2=evil"},
        WriteCase{"quoted_value_reads_without_its_quotes", std::nullopt, "name1", "\"x\"",
                  "[pz]\r\nname1=\"x\"\r\n", "x"},
        WriteCase{"carriage_return_file_gets_carriage_returns", "[a]\rk=v\r", "name1", "x",
                  "[a]\rk=v\r[pz]\rname1=x\r"},
        WriteCase{"carriage_return_file_existing_entry", "[pz]\rname1=a\rname2=b\r", "name1", "c",
                  "[pz]\rname1=c\rname2=b\r"},
        WriteCase{"carriage_return_file_new_key", "[pz]\rname1=a\r[b]\r", "name2", "c",
                  "[pz]\rname1=a\rname2=c\r[b]\r"},
        WriteCase{"utf8_file_gets_utf8", "\xEF\xBB\xBF[pz]\r\nname1=a\r\n", "name1",
                  "\xC4\xE3\xBA\xC3", "\xEF\xBB\xBF[pz]\r\nname1=\xE4\xBD\xA0\xE5\xA5\xBD\r\n"},
        WriteCase{"utf8_file_new_section", "\xEF\xBB\xBF[a]\nk=\xE4\xBD\xA0\n", "name1", "\xBA\xC3",
                  "\xEF\xBB\xBF[a]\nk=\xE4\xBD\xA0\n[pz]\nname1=\xE5\xA5\xBD\n"},
        WriteCase{"new_key_after_a_last_line_ending_in_a_lone_carriage_return", "[pz]\nx=1\r",
                  "name1", "v", "[pz]\nx=1\rname1=v\n"},
        WriteCase{"euro_sign", std::nullopt, "name1", kEuro + "5",
                  "[pz]\r\nname1=" + kEuro + "5\r\n"},
        WriteCase{"euro_sign_utf8_file", "\xEF\xBB\xBF", "name1", kEuro,
                  "\xEF\xBB\xBF[pz]\r\nname1=\xE2\x82\xAC\r\n"},
        WriteCase{"euro_sign_utf16_file", Utf16LeFile(u"[pz]\nname1=\n"), "name1", kEuro,
                  Utf16LeFile(u"[pz]\nname1=\u20AC\n")},
        WriteCase{"ctrl_z_around_an_entry_keeps_its_spelling", "[pz]\x1A\r\n\x1Aname1\x1A=old\r\n",
                  "name1", "new", "[pz]\x1A\r\n\x1Aname1\x1A=new\r\n"},
        WriteCase{"ctrl_z_line_is_blank", "[pz]\r\nname1=a\r\n\x1A\r\n", "name2", "b",
                  "[pz]\r\nname1=a\r\nname2=b\r\n\x1A\r\n"},
        WriteCase{"ctrl_z_ending_a_value_is_a_blank", std::nullopt, "name1", "a\x1A",
                  "[pz]\r\nname1=a\x1A\r\n", "a"},
        WriteCase{"zero_byte_inside_quotes", std::nullopt, "name1", "\"ab\0cd\""s,
                  "[pz]\r\nname1=\"ab\r\n", "\"ab"},
        WriteCase{"utf16_file_gets_utf16", Utf16LeFile(u"[pz]\r\nname1=a\r\n"), "name1",
                  "\xC4\xE3\xBA\xC3", Utf16LeFile(u"[pz]\r\nname1=\u4F60\u597D\r\n")},
        WriteCase{"utf16_file_new_key", Utf16LeFile(u"[pz]\rname1=\u4F60\r[b]\r"), "name2",
                  "\xBA\xC3", Utf16LeFile(u"[pz]\rname1=\u4F60\rname2=\u597D\r[b]\r")},
        WriteCase{"utf16_file_new_section", Utf16LeFile(u"[a]\nk=\u4F60\n"), "name1", "\xBA\xC3",
                  Utf16LeFile(u"[a]\nk=\u4F60\n[pz]\nname1=\u597D\n")},
        WriteCase{"utf16_file_of_its_mark_alone", "\xFF\xFE", "name1", "x",
                  Utf16LeFile(u"[pz]\r\nname1=x\r\n")},
        // Units that are no characters, and a last byte that is no whole unit, stay as they
        // were.
        WriteCase{"utf16_file_keeps_lone_surrogates_and_an_odd_last_byte",
                  Utf16LeFile(u"[x]\r\nk=\xDC00\xD800\r\n[pz]\r\nname1=\xD800\r\n") + "\x5B",
                  "name1", "b",
                  Utf16LeFile(u"[x]\r\nk=\xDC00\xD800\r\n[pz]\r\nname1=b\r\n") + "\x5B"},
        WriteCase{"utf16_file_odd_last_byte_stays_last", Utf16LeFile(u"[a]\r\n") + "\x5B", "name1",
                  "x", Utf16LeFile(u"[a]\r\n[pz]\r\nname1=x\r\n") + "\x5B"},
        WriteCase{"zero_bytes_before_the_first_section_stay",
                  std::string("Data \0 before \0 first \0 section", 31), "name1", "string1",
                  std::string("Data \0 before \0 first \0 section\r\n[pz]\r\nname1=string1\r\n",
                              31 + 23)}),
    [](const auto& row) { return std::string(row.param.name); });

// Only the name1 line of [Pz], found despite its case, may change. The comment, the line without
// "=", the other sections' name1 entries, the commented name1 and the last line without an end all
// come back byte for byte.
TEST(ProfileWrite, LeavesEveryOtherByteAsItWas) {
    TempDir dir;
    const Text path = (dir / "chat.ini").string();
    const std::string head =
        "; settings of the chat\r\n"
        "[window]\r\n"
        "name1 = not ours\r\n"
        "  weird   line without equals  \n"
        "\r\n"
        "[Pz]\r\n"
        "name2=\xC4\xE3\xBA\xC3  \r\n"
        ";name1=commented\r\n";
    const std::string tail =
        "name3=c\r\n"
        "\r\n"
        "[other] ; trailing comment\r\n"
        "name1=x\r\n"
        "\x81\x40=\x81\x41\r\n"
        "last line without end";
    WriteFileBytes(path, head + "name1=old\r\n" + tail);

    ASSERT_TRUE(WritePrivateProfileString("pz", "name1", "new", path));
    EXPECT_EQ(ReadFileBytes(path), head + "name1=new\r\n" + tail);
    // Reads from two other places in the rewritten file still find their old values.
    EXPECT_EQ(GetPrivateProfileString("window", "name1", kBuffer, path), "not ours");
    EXPECT_EQ(GetPrivateProfileString("pz", "name2", kBuffer, path), "\xC4\xE3\xBA\xC3");
}

// The final write of name1 updates it in place rather than moving it, so the order stays that of
// the first writes.
TEST(ProfileWrite, KeysComeInTheOrderOfTheirFirstWrite) {
    TempDir dir;
    const Text path = (dir / "chat.ini").string();
    for (const char* key : {"name1", "name2", "name3", "name1"}) {
        ASSERT_TRUE(WritePrivateProfileString("pz", key, key, path));
    }
    EXPECT_EQ(ReadFileBytes(path), "[pz]\r\nname1=name1\r\nname2=name2\r\nname3=name3\r\n");
}

// Each refused call must return false and change nothing on disk.
TEST(ProfileWrite, RefusesAndChangesNothing) {
    TempDir dir;
    const Text path = (dir / "chat.ini").string();
    // Names that could not be found again afterwards.
    EXPECT_FALSE(WritePrivateProfileString("pz", "", "v", path));
    EXPECT_FALSE(WritePrivateProfileString("pz", "a=b", "v", path));
    EXPECT_FALSE(WritePrivateProfileString("pz", ";a", "v", path));
    EXPECT_FALSE(WritePrivateProfileString("pz", "[a", "v", path));
    EXPECT_FALSE(WritePrivateProfileString("p]z", "a", "v", path));
    // An empty section name is refused too, just as a read never looks one up.
    EXPECT_FALSE(WritePrivateProfileString("", "a", "v", path));
    // Every call was refused, so the file was never created.
    EXPECT_FALSE(fs::exists(path));

    // A read-only file, as the Windows service refuses it.
    WriteFileBytes(path, "[pz]\r\nname1=old\r\n");
    // With the read-only attribute set, the write fails and the old bytes stay.
    SetFileAttributes(path, kFileReadOnly);
    EXPECT_FALSE(WritePrivateProfileString("pz", "name1", "new", path));
    EXPECT_EQ(ReadFileBytes(path), "[pz]\r\nname1=old\r\n");

    // A directory in place of the file.
    EXPECT_FALSE(WritePrivateProfileString("pz", "name1", "new", dir.path().string()));
}

}  // namespace
}  // namespace tavelo
