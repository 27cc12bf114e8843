#pragma once
// The descriptors this process holds, to prove a failure released everything it opened.

#include <dirent.h>

#include <cstdlib>
#include <set>
#include <string>

namespace vost::testing {

inline std::set<int> open_fds() {
    std::set<int> fds;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return fds;
    int own = ::dirfd(dir);
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        int fd = std::atoi(entry->d_name);
        if (fd != own)
            fds.insert(fd);
    }
    ::closedir(dir);
    return fds;
}

}  // namespace vost::testing
