/*
 * Mounts a size-limited tmpfs on a fresh temporary directory and detaches it on destruction.
 * Mounting fails quietly when the directory path is empty or the caller lacks the right.
 */
#include "SmallTmpfs.h"

#include <sys/mount.h>

#include <string>

namespace tavelo::test {

SmallTmpfs::SmallTmpfs(std::size_t bytes) : bytes_(bytes) {
    const std::string options = "size=" + std::to_string(bytes_) + ",mode=0755";
    mounted_ = !dir_.path().empty() && ::mount("tmpfs", dir_.path().c_str(), "tmpfs",
                                               MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
    if (mounted_) {
        // Lazily, so that a file a failed test left open cannot keep the mount.
        ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
}

bool SmallTmpfs::SetReadOnly(bool readOnly) {
    // A remount takes the full option string again, so the same size and mode are given with each
    // change.
    const std::string options = "size=" + std::to_string(bytes_) + ",mode=0755";
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV |
                                (readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL);
    return mounted_ && ::mount("tmpfs", dir_.path().c_str(), "tmpfs", flags, options.c_str()) == 0;
}

}  // namespace tavelo::test
