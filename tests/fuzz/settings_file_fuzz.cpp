// The settings file: whatever a file holds, reading and writing it neither crashes nor
// spoils it, and a value that can be stored reads back as written.
//
// What can be stored, and must read back byte for byte:
// - a section or key name of 1 to 32 bytes made of ASCII letters, digits, "_", ".", "-", the
//   euro sign 0x80 and two-byte characters whose both bytes are 0x81 to 0xFE (names match
//   without regard to the case of ASCII letters only);
// - a value of at most 10239 bytes (the settings buffer less its terminating zero) made of
//   whole characters: bytes 0x20 to 0x7E, the euro sign 0x80, and two-byte characters of a
//   lead byte 0x81 to 0xFE and a trail byte 0x40 to 0xFE other than 0x7F; with no blank at
//   either end (blanks around a value do not count) and not enclosed in a pair of matching
//   quotes.
// A file that starts with the UTF-8 or the UTF-16LE byte-order mark holds UTF-8 or UTF-16:
// there, names and values must also be made of characters that code page 936 defines, since
// each is converted on its way.
// Any other value (line breaks, control bytes, blanks at the ends) is still written; it must
// not touch the other entries.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "FuzzCheck.h"
#include "platform/CodePage936.h"
#include "platform/FileSystem.h"
#include "platform/PrivateProfile.h"
#include "settings/SettingsFile.h"

namespace {

namespace fs = std::filesystem;
using tavelo::Text;

constexpr std::size_t kMaxValue = tavelo::kSettingBufferSize - 1;

// A run directory of this process's own, on a memory file system where there is one: every
// write flushes the file to disk.
const fs::path& RunDirectory() {
    static const fs::path directory = [] {
        std::error_code error;
        fs::path base = "/dev/shm";
        if (!fs::is_directory(base, error) || ::access(base.c_str(), W_OK) != 0) {
            base = fs::temp_directory_path();
        }
        fs::path made = base / ("tavelo-settings-fuzz." + std::to_string(::getpid()));
        fs::create_directories(made);
        tavelo::OverrideRunDirectory(made.string());
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(RunDirectory(), ignored);
        });
        return made;
    }();
    return directory;
}

bool IsNameByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c == '.' || c == '-' || c == 0x80;
}

// The settings file's own rule: 0x80 is the euro sign, a character of one byte.
bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

bool IsStorableName(std::string_view name) {
    if (name.empty() || name.size() > 32) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(c)) {
            if (i + 1 == name.size()) {
                return false;
            }
            const auto trail = static_cast<unsigned char>(name[++i]);
            if (trail < 0x81 || trail > 0xFE) {
                return false;
            }
        } else if (!IsNameByte(c)) {
            return false;
        }
    }
    return true;
}

bool IsStorableValue(std::string_view value) {
    if (value.size() > kMaxValue) {
        return false;
    }
    if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) {
        return false;
    }
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return false;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (IsLeadByte(c)) {
            if (i + 1 == value.size()) {
                return false;
            }
            const auto trail = static_cast<unsigned char>(value[++i]);
            if (trail < 0x40 || trail == 0x7F || trail == 0xFF) {
                return false;
            }
        } else if ((c < 0x20 || c > 0x7E) && c != 0x80) {
            return false;
        }
    }
    return true;
}

// Every character of the text is one that code page 936 defines, so it survives the way to
// UTF-8 and back.
bool IsDefinedInCodePage936(std::string_view text) {
    return tavelo::EncodeCodePage936(tavelo::DecodeCodePage936(text)) == text;
}

// The name as the file compares it: ASCII letters folded, two-byte characters as they are.
Text FoldName(std::string_view name) {
    Text folded(name);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(folded[i]))) {
            ++i;
        } else if (folded[i] >= 'A' && folded[i] <= 'Z') {
            folded[i] = static_cast<char>(folded[i] - 'A' + 'a');
        }
    }
    return folded;
}

Text PickName(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return Text(tavelo::kSettingsSection);
        case 1:
            return "name" + std::to_string(input.ConsumeIntegralInRange(1, 3));
        default:
            return tavelo::CutAtZero(input.ConsumeRandomLengthString(40));
    }
}

Text PickValue(FuzzedDataProvider& input) {
    Text value = tavelo::CutAtZero(input.ConsumeRandomLengthString(200));
    if (!value.empty() && input.ConsumeIntegralInRange(0, 7) == 0) {
        // Around the longest value that can be read back.
        const std::size_t length = kMaxValue - 4 + input.ConsumeIntegralInRange(0, 8);
        Text longValue;
        while (longValue.size() < length) {
            longValue += value;
        }
        longValue.resize(length);
        value = longValue;
    }
    return value;
}

void CheckNoTemporaryFiles(const fs::path& directory) {
    for (const auto& entry : fs::directory_iterator(directory)) {
        FUZZ_CHECK(entry.path().filename() == "chat.ini");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const fs::path& directory = RunDirectory();
    const Text path = tavelo::SettingsFilePath();

    fs::remove(path);
    const std::string contents = input.ConsumeRandomLengthString(4096);
    bool convertedFile = false;
    if (input.ConsumeBool()) {
        FUZZ_CHECK(tavelo::WriteFileRefusingReadOnly(path, contents));
        convertedFile = contents.starts_with("\xEF\xBB\xBF") || contents.starts_with("\xFF\xFE");
    }

    // What this run wrote and can read back: folded section and key to the value.
    std::map<std::pair<Text, Text>, Text> written;
    // A few writes, each followed by reads of everything written so far.
    const int writes = input.ConsumeIntegralInRange(1, 6);
    for (int i = 0; i < writes && input.remaining_bytes() > 0; ++i) {
        const Text section = PickName(input);
        const Text key = PickName(input);
        const Text value = PickValue(input);
        const bool stored = tavelo::WritePrivateProfileString(section, key, value, path);
        if (!IsStorableName(section) || !IsStorableName(key) ||
            (convertedFile && (!IsDefinedInCodePage936(section) || !IsDefinedInCodePage936(key)))) {
            continue;
        }
        FUZZ_CHECK(stored);
        const auto slot = std::make_pair(FoldName(section), FoldName(key));
        if (IsStorableValue(value) && (!convertedFile || IsDefinedInCodePage936(value))) {
            written[slot] = value;
        } else {
            written.erase(slot);
        }
        for (const auto& [where, expected] : written) {
            FUZZ_CHECK(tavelo::GetPrivateProfileString(where.first, where.second,
                                                       tavelo::kSettingBufferSize,
                                                       path) == expected);
        }
    }

    // The program's own read of its three keys, and reads into smaller buffers: never more
    // than the buffer holds, always the start of the whole value, never half a character.
    for (const std::string_view key :
         {tavelo::kNicknameKey, tavelo::kBotAvatarKey, tavelo::kOwnAvatarKey}) {
        const Text whole = tavelo::ReadSetting(key);
        FUZZ_CHECK(whole.size() <= kMaxValue);
        FUZZ_CHECK(whole.find('\0') == Text::npos);
        FUZZ_CHECK(whole.find_first_of("\r\n") == Text::npos);
        const auto buffer = input.ConsumeIntegralInRange<std::size_t>(1, 64);
        const Text cut =
            tavelo::GetPrivateProfileString(tavelo::kSettingsSection, key, buffer, path);
        FUZZ_CHECK(cut.size() < buffer);
        FUZZ_CHECK(whole.starts_with(cut));
        FUZZ_CHECK(cut.size() == whole.size() || cut.size() + 2 >= buffer);
    }
    tavelo::HideSettingsFile();
    CheckNoTemporaryFiles(directory);
    return 0;
}
