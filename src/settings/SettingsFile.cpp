#include "settings/SettingsFile.h"

#include <sys/stat.h>

#include "platform/FileLocations.h"
#include "platform/FileSystem.h"
#include "platform/PrivateProfile.h"
#include "settings/AnswerServiceSettings.h"
#include "text/AsciiCase.h"

namespace tavelo {
namespace {

// A file that holds the answer service's key is for its owner alone: before it is written
// again, group and others lose every permission (the rewrite keeps the file's mode, so the
// new content never lies open to them).
void KeepOwnerOnlyWhenItHoldsAKey(const Text& path, bool writesAKey) {
    if (!writesAKey && !SettingsFileHoldsKey()) {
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
    WriteSectionSetting(kSettingsSection, key, value);
}

bool WriteSectionSetting(std::string_view section, std::string_view key, std::string_view value) {
    const FileLocations locations = ProgramFileLocations();
    const bool writesAKey = !value.empty() && EqualsIgnoringAsciiCase(section, kAnswerSection) &&
                            EqualsIgnoringAsciiCase(key, kAnswerKeyKey);
    if (!locations.besideProgram || writesAKey) {
        // Made before the first write, so that the settings (or the key) are never readable
        // by others; the write keeps the permissions of the file it replaces.
        CreateOwnerOnlyFile(locations.settingsFile);
    }
    KeepOwnerOnlyWhenItHoldsAKey(locations.settingsFile, writesAKey);
    return WritePrivateProfileString(section, key, value, locations.settingsFile);
}

bool DeleteSectionSetting(std::string_view section, std::string_view key) {
    return DeletePrivateProfileKey(section, key, SettingsFilePath());
}

void HideSettingsFile() {
    SetFileAttributes(SettingsFilePath(), kSettingsFileAttributes);
}

}  // namespace tavelo
