#include "platform/PrivateProfile.h"

#include <optional>
#include <vector>

#include "platform/CodePage936.h"
#include "platform/FileSystem.h"
#include "text/AsciiCase.h"
#include "text/TextSearch.h"
#include "text/TextTrim.h"
#include "text/Unicode.h"

namespace tavelo {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

// How the bytes of a file are read. A file that starts with the UTF-8 byte-order mark holds
// UTF-8, one that starts with the UTF-16LE mark (a "Unicode" file of Windows' Notepad) holds
// UTF-16LE: their names and values are converted to and from code page 936 at the file's
// edge. Any other file holds code page 936.
enum class Encoding { kCodePage936, kUtf8, kUtf16Le };

// A file taken apart for reading and editing: its byte-order mark, the text that is scanned
// for lines, and in a UTF-16 file of an odd size the last byte, which is no whole unit and is
// kept last. The text of a UTF-16 file is its units spelled as CESU-8, so that it is scanned
// byte by byte like a UTF-8 file (neither holds an ASCII byte inside a longer sequence) and
// goes back to the very same units.
struct ProfileText {
    Encoding encoding = Encoding::kCodePage936;
    std::string_view mark;
    std::string_view text;
    std::string_view dangling;
};

// The parts lie in `content`, but for the text of a UTF-16 file, which lies in `converted`.
ProfileText Unpack(std::string_view content, std::string& converted) {
    ProfileText file;
    if (content.starts_with(kUtf8Mark)) {
        file.encoding = Encoding::kUtf8;
        file.mark = content.substr(0, kUtf8Mark.size());
        file.text = content.substr(kUtf8Mark.size());
    } else if (content.starts_with(kUtf16LeMark)) {
        file.encoding = Encoding::kUtf16Le;
        file.mark = content.substr(0, kUtf16LeMark.size());
        const std::string_view bytes = content.substr(kUtf16LeMark.size());
        std::u16string units(bytes.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
            units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                             static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        }
        converted = EncodeCesu8(units);
        file.text = converted;
        file.dangling = bytes.substr(units.size() * 2);
    } else {
        file.text = content;
    }
    return file;
}

// The file's bytes again, around a new text.
ByteArray Pack(const ProfileText& file, std::string_view text) {
    ByteArray bytes(file.mark);
    if (file.encoding == Encoding::kUtf16Le) {
        for (const char16_t unit : DecodeCesu8(text)) {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
    } else {
        bytes.append(text);
    }
    bytes.append(file.dangling);
    return bytes;
}

// The settings file stands in for the Windows service, whose code page 936 has lead bytes
// 0x81 to 0xFE only: byte 0x80 is a character of its own there, the euro sign (unlike the
// program's own text rule, which steps over it with the byte after it). UTF-8 and UTF-16 text
// is scanned byte by byte.
std::size_t CharLength(Encoding encoding, std::string_view text, std::size_t pos) {
    if (encoding != Encoding::kCodePage936) {
        return 1;
    }
    const auto byte = static_cast<unsigned char>(text[pos]);
    return byte >= 0x81 && byte <= 0xFE && pos + 1 < text.size() ? 2 : 1;
}

std::size_t FindChar(Encoding encoding, std::string_view text, char c) {
    for (std::size_t i = 0; i < text.size(); i += CharLength(encoding, text, i)) {
        if (text[i] == c) {
            return i;
        }
    }
    return kNotFound;
}

std::size_t FindLastChar(Encoding encoding, std::string_view text, char c) {
    std::size_t found = kNotFound;
    for (std::size_t i = 0; i < text.size(); i += CharLength(encoding, text, i)) {
        if (text[i] == c) {
            found = i;
        }
    }
    return found;
}

// A name or value of ours as the file's text spells it.
std::string ToFile(Encoding encoding, std::string_view text) {
    switch (encoding) {
        case Encoding::kUtf8:
            return EncodeUtf8(DecodeCodePage936(text));
        case Encoding::kUtf16Le:
            return EncodeCesu8(EncodeUtf16(DecodeCodePage936(text)));
        case Encoding::kCodePage936:
            break;
    }
    return std::string(text);
}

Text FromFile(Encoding encoding, std::string_view text) {
    switch (encoding) {
        case Encoding::kUtf8:
            return EncodeCodePage936(DecodeUtf8(text));
        case Encoding::kUtf16Le:
            return EncodeCodePage936(DecodeUtf16(DecodeCesu8(text)));
        case Encoding::kCodePage936:
            break;
    }
    return Text(text);
}

// Blanks around names and values do not count; Ctrl+Z, an old end-of-file mark, is one of
// them for the Windows service.
std::string_view TrimBlanks(std::string_view text) {
    return TrimBytes(text, " \t\r\v\f\x1A");
}

// Equal without regard to the case of ASCII letters; the bytes of a two-byte character must
// be equal as they are.
bool NamesMatch(Encoding encoding, std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t length = CharLength(encoding, a, i);
        if (length == 2) {
            if (a.substr(i, 2) != b.substr(i, 2)) {
                return false;
            }
        } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
        i += length;
    }
    return true;
}

enum class LineKind { kOther, kSection, kEntry };

// One line of the file: where its text lies in the content, where its line end lies, and
// what it holds.
struct ProfileLine {
    std::size_t begin = 0;
    std::size_t end = 0;   // end of the text, before the line end
    std::size_t next = 0;  // start of the next line, after the line end
    LineKind kind = LineKind::kOther;
    std::string_view name;            // section or key name, trimmed
    std::string_view value;           // entry value, trimmed
    std::size_t equals = Text::npos;  // position of an entry's "=" in the content
};

// Lines end at CR LF, at LF alone or at CR alone. Neither byte can be the second byte of a
// two-byte character.
std::vector<ProfileLine> SplitLines(Encoding encoding, std::string_view content) {
    std::vector<ProfileLine> lines;
    std::size_t at = 0;
    while (at < content.size()) {
        ProfileLine line;
        line.begin = at;
        const std::size_t lineEnd = content.find_first_of("\r\n", at);
        if (lineEnd == std::string_view::npos) {
            line.end = line.next = content.size();
        } else {
            line.end = lineEnd;
            line.next = content.substr(lineEnd, 2) == "\r\n" ? lineEnd + 2 : lineEnd + 1;
        }
        const std::string_view text = content.substr(line.begin, line.end - line.begin);
        const std::string_view trimmed = TrimBlanks(text);
        if (!trimmed.empty() && trimmed.front() == '[') {
            const std::size_t close = FindLastChar(encoding, trimmed, ']');
            if (close != kNotFound) {
                line.kind = LineKind::kSection;
                line.name = TrimBlanks(trimmed.substr(1, close - 1));
            }
        }
        if (line.kind == LineKind::kOther && !trimmed.empty() && trimmed.front() != ';') {
            line.kind = LineKind::kEntry;
            const std::size_t equals = FindChar(encoding, text, '=');
            if (equals == kNotFound) {
                line.name = trimmed;
            } else {
                line.equals = line.begin + equals;
                line.name = TrimBlanks(text.substr(0, equals));
                line.value = TrimBlanks(text.substr(equals + 1));
            }
        }
        lines.push_back(line);
        at = line.next;
    }
    return lines;
}

// Where a section and one of its keys lie among the lines.
struct ProfileSpot {
    std::optional<std::size_t> header;     // the section's header line
    std::optional<std::size_t> entry;      // the key's line
    std::optional<std::size_t> lastEntry;  // the last entry line of the section
};

ProfileSpot Locate(Encoding encoding, const std::vector<ProfileLine>& lines,
                   std::string_view section, std::string_view key) {
    ProfileSpot spot;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ProfileLine& line = lines[i];
        if (line.kind == LineKind::kSection) {
            if (spot.header) {
                break;  // the section ends here; a later one of the same name is not looked at
            }
            if (NamesMatch(encoding, line.name, section)) {
                spot.header = i;
            }
        } else if (spot.header && line.kind == LineKind::kEntry) {
            spot.lastEntry = i;
            if (!spot.entry && NamesMatch(encoding, line.name, key)) {
                spot.entry = i;
            }
        }
    }
    return spot;
}

// The line end that new lines get: that of the file's first line, CR LF when it has none.
std::string_view LineEndOf(std::string_view content) {
    const std::size_t lineEnd = content.find_first_of("\r\n");
    if (lineEnd == std::string_view::npos || content.substr(lineEnd, 2) == "\r\n") {
        return "\r\n";
    }
    return content[lineEnd] == '\r' ? "\r" : "\n";
}

// A value written between a pair of double or single quotation marks is read without them,
// so that quotes can keep blanks at its ends.
std::string_view WithoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The value as one line: cut at a zero byte as a zero-terminated string ends there, and
// every line break turned into a blank.
Text SingleLineValue(std::string_view value) {
    Text line = CutAtZero(value);
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return line;
}

bool NameCanBeReadBack(std::string_view name, bool isSection) {
    if (name.empty() || name.find_first_of("\r\n") != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    if (isSection) {
        return FindChar(Encoding::kCodePage936, name, ']') == kNotFound;
    }
    return FindChar(Encoding::kCodePage936, name, '=') == kNotFound && name.front() != '[' &&
           name.front() != ';';
}

// `content`, a file's text (see ProfileText), with `ourKey` in `ourSection` set to `ourValue`;
// the three are ours, in code page 936, and are spelled as the file spells text.
Text WithValue(Encoding encoding, std::string_view content, std::string_view ourSection,
               std::string_view ourKey, std::string_view ourValue) {
    const std::string section = ToFile(encoding, ourSection);
    const std::string key = ToFile(encoding, ourKey);
    const std::string value = ToFile(encoding, ourValue);
    const std::vector<ProfileLine> lines = SplitLines(encoding, content);
    const ProfileSpot spot = Locate(encoding, lines, section, key);
    const std::string_view lineEnd = LineEndOf(content);

    Text result;
    if (spot.entry) {
        const ProfileLine& line = lines[*spot.entry];
        // Everything up to the "=" stays; a bare key gets its "=" right after its name.
        const std::size_t keep =
            line.equals != Text::npos
                ? line.equals + 1
                : static_cast<std::size_t>(line.name.data() - content.data()) + line.name.size();
        result.append(content.substr(0, keep));
        if (line.equals == Text::npos) {
            result.append("=");
        }
        result.append(value);
        result.append(content.substr(line.end));
        return result;
    }

    const Text entry = Text(key) + "=" + Text(value);
    if (spot.header) {
        const ProfileLine& after = lines[spot.lastEntry ? *spot.lastEntry : *spot.header];
        result.append(content.substr(0, after.next));
        if (after.next == after.end) {
            result.append(lineEnd);  // the last line of the file had no line end yet
        }
        result.append(entry).append(lineEnd);
        result.append(content.substr(after.next));
        return result;
    }

    result.append(content);
    if (!result.empty() && result.back() != '\n' && result.back() != '\r') {
        result.append(lineEnd);
    }
    result.append("[").append(section).append("]").append(lineEnd);
    result.append(entry).append(lineEnd);
    return result;
}

}  // namespace

Text GetPrivateProfileString(std::string_view section, std::string_view key, std::size_t bufferSize,
                             const Text& path) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    if (bufferSize == 0 || section.empty() || key.empty()) {
        return {};
    }
    const std::optional<ByteArray> content = ReadWholeFile(path);
    if (!content) {
        return {};
    }
    std::string converted;
    const ProfileText file = Unpack(*content, converted);
    const Encoding encoding = file.encoding;
    const std::vector<ProfileLine> lines = SplitLines(encoding, file.text);
    const ProfileSpot spot =
        Locate(encoding, lines, ToFile(encoding, section), ToFile(encoding, key));
    if (!spot.entry) {
        return {};
    }
    // A zero byte ends the value as it ends a zero-terminated string, before the quotation
    // marks are looked at: k="ab<zero>cd" reads "ab with its opening mark.
    const Text value = FromFile(encoding, WithoutQuotes(CutAtZero(lines[*spot.entry].value)));
    // Whole characters only, as many as fit before the terminating zero.
    const std::size_t room = bufferSize - 1;
    std::size_t length = 0;
    while (length < value.size()) {
        const std::size_t next = length + CharLength(Encoding::kCodePage936, value, length);
        if (next > room) {
            break;
        }
        length = next;
    }
    return Text(value.substr(0, length));
}

bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const Text& path) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    if (!NameCanBeReadBack(section, true) || !NameCanBeReadBack(key, false)) {
        return false;
    }
    std::optional<ByteArray> content = ReadWholeFile(path);
    if (!content) {
        if (GetFileAttributes(path) != kInvalidFileAttributes) {
            return false;  // it is there but cannot be read: never write over it blindly
        }
        content.emplace();
    }
    std::string converted;
    const ProfileText file = Unpack(*content, converted);
    return WriteFileRefusingReadOnly(path, Pack(file, WithValue(file.encoding, file.text, section,
                                                                key, SingleLineValue(value))));
}

bool DeletePrivateProfileKey(std::string_view section, std::string_view key, const Text& path) {
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    if (section.empty() || key.empty()) {
        return false;
    }
    const std::optional<ByteArray> content = ReadWholeFile(path);
    if (!content) {
        return GetFileAttributes(path) == kInvalidFileAttributes;  // no file holds no key
    }
    std::string converted;
    const ProfileText file = Unpack(*content, converted);
    const std::vector<ProfileLine> lines = SplitLines(file.encoding, file.text);
    const ProfileSpot spot =
        Locate(file.encoding, lines, ToFile(file.encoding, section), ToFile(file.encoding, key));
    if (!spot.entry) {
        return true;
    }
    const ProfileLine& line = lines[*spot.entry];
    std::string rest(file.text.substr(0, line.begin));
    rest.append(file.text.substr(line.next));
    return WriteFileRefusingReadOnly(path, Pack(file, rest));
}

}  // namespace tavelo
