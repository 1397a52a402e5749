#include "settings/SettingsFile.h"

#include <sys/stat.h>

#include "platform/FileLocations.h"
#include "platform/FileSystem.h"
#include "platform/PrivateProfile.h"
#include "settings/AnswerServiceSettings.h"

namespace tavelo {
namespace {

// A file that holds the answer service's key is for its owner alone: before it is written
// again, group and others lose every permission (the rewrite keeps the file's mode, so the
// new content never lies open to them).
void KeepOwnerOnlyWhenItHoldsAKey(const Text& path) {
    if (!SettingsFileHoldsKey()) {
        return;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && (status.st_mode & 077) != 0) {
        ::chmod(path.c_str(), status.st_mode & 0700);
    }
}

}  // namespace

Text SettingsFilePath() {
    return ProgramFileLocations().settingsFile;
}

Text ReadSetting(std::string_view key) {
    return GetPrivateProfileString(kSettingsSection, key, kSettingBufferSize, SettingsFilePath());
}

void WriteSetting(std::string_view key, std::string_view value) {
    WriteSettingIn(kSettingsSection, key, value);
}

void WriteSettingIn(std::string_view section, std::string_view key, std::string_view value) {
    const FileLocations locations = ProgramFileLocations();
    if (!locations.besideProgram) {
        // Made before the first write, so that the settings are never readable by others;
        // the write keeps the permissions of the file it replaces.
        CreateOwnerOnlyFile(locations.settingsFile);
    }
    KeepOwnerOnlyWhenItHoldsAKey(locations.settingsFile);
    WritePrivateProfileString(section, key, value, locations.settingsFile);
}

void HideSettingsFile() {
    SetFileAttributes(SettingsFilePath(), kSettingsFileAttributes);
}

}  // namespace tavelo
