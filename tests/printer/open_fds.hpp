#pragma once
// The descriptors this process holds, to prove a failure released everything it opened.

#include <dirent.h>
#include <unistd.h>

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

// Descriptors open now that were not open `before`. The fake device's own threads open and close
// descriptors at any moment, so one that disappeared meanwhile is not a fault; a new one is.
inline std::set<std::string> new_fds(const std::set<int>& before) {
    std::set<std::string> added;
    for (int fd : open_fds()) {
        if (before.contains(fd))
            continue;
        char target[512] = {};
        std::string link = "/proc/self/fd/" + std::to_string(fd);
        ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        added.insert(std::to_string(fd) + " -> " + (n > 0 ? std::string(target, n) : "?"));
    }
    return added;
}

// `new_fds`, after giving the fake device's handler thread (which closes its end of each
// device connection on its own schedule) up to two seconds to let go.
inline std::set<std::string> new_fds_once_settled(const std::set<int>& before) {
    auto added = new_fds(before);
    for (int i = 0; i < 200 && !added.empty(); ++i) {
        ::usleep(10'000);
        added = new_fds(before);
    }
    return added;
}

}  // namespace vost::testing
