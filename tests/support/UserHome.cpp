/*
 * Points HOME at a temporary directory and unsets the XDG data and config variables. Each
 * variable's earlier value is recorded in saved_, so the destructor can restore them in reverse
 * order.
 */
#include "UserHome.h"

#include <stdlib.h>

#include <algorithm>

namespace tavelo::test {

UserHome::UserHome() {
    Set("HOME", home_.path().string());
    Set("XDG_DATA_HOME", std::nullopt);
    Set("XDG_CONFIG_HOME", std::nullopt);
}

UserHome::~UserHome() {
    // Newest first, so that a variable set twice gets its first saved value back.
    std::for_each(saved_.rbegin(), saved_.rend(), [](const auto& entry) {
        if (entry.second) {
            setenv(entry.first.c_str(), entry.second->c_str(), 1);
        } else {
            unsetenv(entry.first.c_str());
        }
    });
}

void UserHome::Set(const std::string& name, const std::optional<std::string>& value) {
    // The earlier value is copied now, because getenv's pointer may not survive the setenv below.
    const char* before = getenv(name.c_str());
    saved_.emplace_back(name,
                        before != nullptr ? std::optional<std::string>(before) : std::nullopt);
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

}  // namespace tavelo::test
