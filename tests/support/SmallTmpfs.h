// A small memory file system mounted on a directory of its own, for tests of a full disk or
// a read-only mount. Mounting needs root (or the right capability); Mounted() tells whether
// it worked, so a test can skip where it cannot.
#pragma once

#include <cstddef>
#include <filesystem>

#include "TempDir.h"

namespace tavelo::test {

class SmallTmpfs {
public:
    explicit SmallTmpfs(std::size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

    // Makes the mount read-only, or writable again; false when that failed.
    bool SetReadOnly(bool readOnly);

private:
    TempDir dir_;
    std::size_t bytes_;
    bool mounted_ = false;
};

}  // namespace tavelo::test
