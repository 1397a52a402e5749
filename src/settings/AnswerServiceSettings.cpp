#include "settings/AnswerServiceSettings.h"

#include <charconv>
#include <system_error>

#include "platform/PrivateProfile.h"
#include "settings/SettingsFile.h"

namespace tavelo {
namespace {

Text ReadAnswerSetting(std::string_view key, const Text& path) {
    return GetPrivateProfileString(kAnswerSection, key, kSettingBufferSize, path);
}

// Whole seconds from 1 to the longest allowed, in milliseconds; 0 for anything else.
std::int32_t TimeoutMs(std::string_view seconds) {
    int value = 0;
    const char* end = seconds.data() + seconds.size();
    const auto [stop, error] = std::from_chars(seconds.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > kLongestAnswerTimeoutSeconds) {
        return 0;
    }
    return value * 1000;
}

}  // namespace

AnswerServiceSettings ReadAnswerServiceSettings() {
    const Text path = SettingsFilePath();
    return {.url = ReadAnswerSetting(kAnswerUrlKey, path),
            .model = ReadAnswerSetting(kAnswerModelKey, path),
            .key = ReadAnswerSetting(kAnswerKeyKey, path),
            .timeoutMs = TimeoutMs(ReadAnswerSetting(kAnswerTimeoutKey, path))};
}

bool SettingsFileHoldsKey() {
    return !ReadAnswerSetting(kAnswerKeyKey, SettingsFilePath()).empty();
}

bool WriteAnswerServiceSettings(const AnswerServiceSettings&) {
    return false;
}

}  // namespace tavelo
