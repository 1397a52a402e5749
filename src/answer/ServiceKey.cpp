#include "answer/ServiceKey.h"

#include "keyring/ServiceKeyring.h"
#include "settings/SettingsFile.h"

namespace tavelo {

KeyPlace SaveServiceKey(std::string_view url, std::string_view key) {
    const bool keyring = KeyringAvailable(kKeyringProbeTimeoutMs);
    if (key.empty()) {
        if (keyring) {
            RemoveServiceKey(url);
        }
        DeleteSectionSetting(kAnswerSection, kAnswerKeyKey);
        return KeyPlace::kNowhere;
    }
    if (keyring && StoreServiceKey(url, key) == KeyringOutcome::kDone) {
        // Only now that the keyring holds it may the file's copy go.
        DeleteSectionSetting(kAnswerSection, kAnswerKeyKey);
        return KeyPlace::kKeyring;
    }
    // No keyring, or it refused: the file keeps the key, for its owner's eyes only.
    return WriteSectionSetting(kAnswerSection, kAnswerKeyKey, key) ? KeyPlace::kSettingsFile
                                                                   : KeyPlace::kNowhere;
}

Text ServiceKeyFor(const AnswerServiceSettings& settings, int timeoutMs) {
    if (!settings.key.empty()) {
        return settings.key;  // a key written into the file by hand wins
    }
    if (settings.url.empty()) {
        return {};
    }
    return LookupServiceKey(settings.url, timeoutMs).value_or(Text());
}

}  // namespace tavelo
