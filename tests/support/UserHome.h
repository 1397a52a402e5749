// A user home of the test's own: HOME points at a fresh temporary directory, and the XDG
// data and config variables are unset, for the lifetime of the object; the earlier values
// come back afterwards. Changes the process environment: not for tests that run threads
// reading it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"

namespace tavelo::test {

class UserHome {
public:
    UserHome();
    ~UserHome();
    UserHome(const UserHome&) = delete;
    UserHome& operator=(const UserHome&) = delete;

    const std::filesystem::path& path() const { return home_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return home_ / name; }

    // Sets (or with nullopt unsets) a variable until the object goes.
    void Set(const std::string& name, const std::optional<std::string>& value);

private:
    TempDir home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tavelo::test
