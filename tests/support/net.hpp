#pragma once
// Loopback port helpers for tests.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace vost::testing {

// A loopback port for a server the test starts, held for this process until it ends. Ports
// come from below the kernel's ephemeral range (so no outgoing connection is given one), and
// each is claimed by a lock file that every test process takes the same way: two tests running
// at once never get the same port, even when neither has bound it yet. The lock's descriptor is
// left open on purpose (close-on-exec, so children do not carry it); the kernel drops it at exit.
inline int free_port() {
    constexpr int kFirst = 20000;
    constexpr int kCount = 12000;
    const char* dir = "/tmp/vost-test-ports";
    ::mkdir(dir, 01777);
    ::chmod(dir, 01777);
    const int start = static_cast<int>(std::random_device{}() % kCount);
    for (int i = 0; i < kCount; ++i) {
        const int port = kFirst + (start + i) % kCount;
        const std::string lock = std::string(dir) + "/" + std::to_string(port);
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // Claimed; still skip a port something outside the tests listens on.
        const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool bindable = bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(probe);
        if (bindable)
            return port;
        ::close(fd);
    }
    return -1;
}

inline bool port_accepts(const std::string& host, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// Polls until the port accepts, `keep_waiting` says no, or the limit passes.
inline bool wait_port(
    const std::string& host, int port, std::chrono::milliseconds limit,
    const std::function<bool()>& keep_waiting = [] { return true; }) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (port_accepts(host, port))
            return true;
        if (!keep_waiting())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace vost::testing
