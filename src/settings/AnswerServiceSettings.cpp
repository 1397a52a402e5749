#include "settings/AnswerServiceSettings.h"

#include "platform/PrivateProfile.h"
#include "settings/SettingsFile.h"

namespace tavelo {
namespace {

Text ReadAnswerSetting(std::string_view key, const Text& path) {
    return GetPrivateProfileString(kAnswerSection, key, kSettingBufferSize, path);
}

}  // namespace

AnswerServiceSettings ReadAnswerServiceSettings() {
    const Text path = SettingsFilePath();
    return {ReadAnswerSetting(kAnswerUrlKey, path), ReadAnswerSetting(kAnswerModelKey, path),
            ReadAnswerSetting(kAnswerKeyKey, path)};
}

bool SettingsFileHoldsKey() {
    return !ReadAnswerSetting(kAnswerKeyKey, SettingsFilePath()).empty();
}

}  // namespace tavelo
