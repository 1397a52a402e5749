/*
 * Stores the history flag as "1" or "0".
 */
#include "settings/HistorySettings.h"

#include "platform/PrivateProfile.h"
#include "settings/SettingsFile.h"

namespace tavelo {

bool ReadKeepHistory() {
    // A missing key reads as empty, and any text other than "0" keeps history on.
    return GetPrivateProfileString(kHistorySection, kKeepHistoryKey, kSettingBufferSize,
                                   SettingsFilePath()) != "0";
}

void WriteKeepHistory(bool keep) {
    WriteSectionSetting(kHistorySection, kKeepHistoryKey, keep ? "1" : "0");
}

}  // namespace tavelo
