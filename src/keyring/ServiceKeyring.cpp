#include "keyring/ServiceKeyring.h"

namespace tavelo {

KeyringOutcome StoreServiceKey(std::string_view, std::string_view, int) {
    return KeyringOutcome::kNoService;
}

std::optional<Text> LookupServiceKey(std::string_view, int) {
    return std::nullopt;
}

KeyringOutcome RemoveServiceKey(std::string_view, int) {
    return KeyringOutcome::kNoService;
}

bool KeyringAvailable(int) {
    return false;
}

}  // namespace tavelo
