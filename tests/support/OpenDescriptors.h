#pragma once
// The number of file descriptors this process has open: a test compares it before and after, so
// that a descriptor left open by the code under test shows.
#include <dirent.h>

namespace testsupport {

inline int OpenDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

}  // namespace testsupport
