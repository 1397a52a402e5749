// Where the answer service's key is kept: in the desktop's keyring when one answers, otherwise
// in section "answer" of the settings file (readable by its owner only), and which key a
// question sends.
#pragma once

#include <string_view>

#include "settings/AnswerServiceSettings.h"
#include "text/Text.h"

namespace tavelo {

enum class KeyPlace { kKeyring, kSettingsFile, kNowhere };

// How long the keyring may take to say whether it is there, before the settings file is used.
constexpr int kKeyringProbeTimeoutMs = 2000;

// Saves `key` for the service at `url`: into the keyring when one answers, and then no "key"
// line is left in section "answer" of the settings file (a key that was there moves);
// otherwise into the settings file (mode 0600). A refused keyring never deletes a key. An
// empty key removes the stored key (the keyring's entry and the file's line) and gives
// kNowhere. Blocking (an unlock prompt may be shown): call it off the window thread.
KeyPlace SaveServiceKey(std::string_view url, std::string_view key);

// The key to send: the settings file's own non-empty "key" when it holds one (a hand-written
// key wins), else the keyring's for settings.url, waiting at most `timeoutMs` for it; empty
// when there is none.
Text ServiceKeyFor(const AnswerServiceSettings& settings, int timeoutMs);

}  // namespace tavelo
