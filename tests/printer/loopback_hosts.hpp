#pragma once
// Printers on the addresses 127.0.0.n, all on one port: some accept, some stay silent (their
// accept queue is full, so a connect gets no answer at all), every other address refuses.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vost::testing {

inline sockaddr_in loopback_address(int host, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(0x7F000000u | static_cast<std::uint32_t>(host));
    return address;
}

class LoopbackHosts {
  public:
    LoopbackHosts(const std::vector<int>& answering, const std::vector<int>& silent) {
        // Take a port the first host can have, then hope the others can have it as well.
        for (int attempt = 0; attempt < 20; ++attempt) {
            close_all();
            port_ = 0;
            bool ok = true;
            for (int host : answering)
                ok = ok && listen_on(host, 16);
            for (int host : silent)
                ok = ok && listen_on(host, 0) && fill_queue(host);
            if (ok)
                return;
        }
        close_all();
        throw std::runtime_error("no port free on every loopback host");
    }
    ~LoopbackHosts() { close_all(); }
    LoopbackHosts(const LoopbackHosts&) = delete;
    LoopbackHosts& operator=(const LoopbackHosts&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    bool listen_on(int host, int backlog) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        fds_.push_back(fd);
        auto address = loopback_address(host, port_);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, backlog) != 0) {
            return false;
        }
        if (port_ == 0) {
            socklen_t length = sizeof address;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
            port_ = ntohs(address.sin_port);
        }
        return true;
    }

    // Connect until one connect hangs: from then on the host answers nobody.
    bool fill_queue(int host) {
        auto address = loopback_address(host, port_);
        for (int i = 0; i < 16; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            fds_.push_back(fd);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, 200) == 0)
                return true;
        }
        return false;
    }

    void close_all() {
        for (int fd : fds_)
            ::close(fd);
        fds_.clear();
    }

    std::uint16_t port_ = 0;
    std::vector<int> fds_;
};

}  // namespace vost::testing
