// The answer service's key in the desktop's keyring (a Secret Service on the session bus, such
// as GNOME Keyring, KeePassXC or KWallet's), through libsecret. An entry carries the attributes
// application="tavelo" and service=<the service's base address>.
//
// Every call is bounded in time: a keyring that is locked, that shows an unlock prompt nobody
// answers, or that does not answer at all, gives up after the time-out instead of blocking.
// Any thread may call; calls share nothing.
#pragma once

#include <optional>
#include <string_view>

#include "text/Text.h"

namespace tavelo {

enum class KeyringOutcome {
    kDone,
    kNoService,  // no Secret Service on the session bus (or no session bus)
    kFailed,     // refused, locked, prompt dismissed or unanswered, or another error
};

// How long storing or removing waits, an unlock prompt included, before giving up.
constexpr int kKeyringChangeTimeoutMs = 30000;

// Stores `key` (code page 936 text; ASCII in practice) for the service at `url`, replacing
// the one stored before.
KeyringOutcome StoreServiceKey(std::string_view url, std::string_view key,
                               int timeoutMs = kKeyringChangeTimeoutMs);

// The stored key for `url`; nullopt when none, no Secret Service, locked, or not answered
// within `timeoutMs`. Never asks to unlock a locked keyring.
std::optional<Text> LookupServiceKey(std::string_view url, int timeoutMs);

// Removes the key stored for `url`; kDone also when there was none.
KeyringOutcome RemoveServiceKey(std::string_view url, int timeoutMs = kKeyringChangeTimeoutMs);

// True when a Secret Service answers on the session bus, or can be started by it, within
// `timeoutMs`.
bool KeyringAvailable(int timeoutMs);

}  // namespace tavelo
