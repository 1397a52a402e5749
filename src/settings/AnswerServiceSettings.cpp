/*
 * Reads and writes section "answer" of the settings file through the private-profile functions,
 * opening the file anew at each read. The time-out is stored in whole seconds and held in
 * milliseconds: ParseAnswerTimeout multiplies on the way in, and the writer divides on the way
 * out.
 */
#include "settings/AnswerServiceSettings.h"

#include <charconv>
#include <string>
#include <system_error>

#include "platform/PrivateProfile.h"
#include "settings/SettingsFile.h"

namespace tavelo {
namespace {

Text ReadAnswerSetting(std::string_view key, const Text& path) {
    return GetPrivateProfileString(kAnswerSection, key, kSettingBufferSize, path);
}

}  // namespace

std::optional<std::int32_t> ParseAnswerTimeout(std::string_view seconds) {
    int value = 0;
    const char* end = seconds.data() + seconds.size();
    // from_chars accepts no blanks or plus sign, and an empty text is an error. The test stop !=
    // end rejects trailing text such as "60s". "60" gives 60000, while "0" and "301" give nothing.
    const auto [stop, error] = std::from_chars(seconds.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > kLongestAnswerTimeoutSeconds) {
        return std::nullopt;
    }
    return value * 1000;
}

AnswerServiceSettings ReadAnswerServiceSettings() {
    const Text path = SettingsFilePath();
    return {
        .url = ReadAnswerSetting(kAnswerUrlKey, path),
        .model = ReadAnswerSetting(kAnswerModelKey, path),
        .key = ReadAnswerSetting(kAnswerKeyKey, path),
        .timeoutMs = ParseAnswerTimeout(ReadAnswerSetting(kAnswerTimeoutKey, path)).value_or(0)};
}

bool SettingsFileHoldsKey() {
    return !ReadAnswerSetting(kAnswerKeyKey, SettingsFilePath()).empty();
}

bool WriteAnswerServiceSettings(const AnswerServiceSettings& settings) {
    // Integer division drops the milliseconds, so 90500 is written as "90". A zero time-out is
    // written as an empty value, which reads back as the usual time-out.
    const Text timeout =
        settings.timeoutMs > 0 ? std::to_string(settings.timeoutMs / 1000) : Text();
    // Each value is written even when an earlier one failed, so that as much as can be is saved.
    bool written = WriteSectionSetting(kAnswerSection, kAnswerUrlKey, settings.url);
    // The write comes before && so that it still runs after an earlier failure.
    written = WriteSectionSetting(kAnswerSection, kAnswerModelKey, settings.model) && written;
    written = WriteSectionSetting(kAnswerSection, kAnswerTimeoutKey, timeout) && written;
    return written;
}

}  // namespace tavelo
