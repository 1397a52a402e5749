#include "settings/SettingsFile.h"

#include "platform/FileLocations.h"
#include "platform/FileSystem.h"
#include "platform/PrivateProfile.h"

namespace tavelo {

Text SettingsFilePath() {
    return ProgramFileLocations().settingsFile;
}

Text ReadSetting(std::string_view key) {
    return GetPrivateProfileString(kSettingsSection, key, kSettingBufferSize, SettingsFilePath());
}

void WriteSetting(std::string_view key, std::string_view value) {
    const FileLocations locations = ProgramFileLocations();
    if (!locations.besideProgram) {
        // Made before the first write, so that the settings are never readable by others;
        // the write keeps the permissions of the file it replaces.
        CreateOwnerOnlyFile(locations.settingsFile);
    }
    WritePrivateProfileString(kSettingsSection, key, value, locations.settingsFile);
}

void HideSettingsFile() {
    SetFileAttributes(SettingsFilePath(), kSettingsFileAttributes);
}

}  // namespace tavelo
