#pragma once
// Printers on the loopback interface, each misbehaving in one way a real one can.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vost::testing {

inline int loopback_listener(int backlog, int receive_buffer = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    // Set before listen so accepted connections inherit it.
    if (receive_buffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen");
    }
    return fd;
}

inline std::uint16_t local_port(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Accepts one connection and keeps every byte until the peer ends its side.
class RecordingPrinter {
  public:
    RecordingPrinter() : listener_(loopback_listener(4)) {
        received_ = std::async(std::launch::async, [fd = listener_] {
            std::vector<std::uint8_t> bytes;
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 10'000) <= 0)
                return bytes;
            int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return bytes;
            std::uint8_t buffer[4096];
            for (;;) {
                pollfd in{connection, POLLIN, 0};
                if (::poll(&in, 1, 10'000) <= 0)
                    break;
                ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                bytes.insert(bytes.end(), buffer, buffer + n);
            }
            ::close(connection);
            return bytes;
        });
    }
    ~RecordingPrinter() {
        ::shutdown(listener_, SHUT_RDWR);
        if (received_.valid())
            received_.wait();
        ::close(listener_);
    }

    std::uint16_t port() const { return local_port(listener_); }
    // Everything received on the first connection, once the sender shut it down.
    std::vector<std::uint8_t> received() { return received_.get(); }

  private:
    int listener_;
    std::future<std::vector<std::uint8_t>> received_;
};

// Listens but never accepts, with its accept queue full: the next connect gets no answer.
class NeverAcceptingPrinter {
  public:
    NeverAcceptingPrinter() : listener_(loopback_listener(0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port());
        // Connect until one hangs: from then on the queue is full.
        for (int i = 0; i < 16; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            pollfd pfd{fd, POLLOUT, 0};
            bool connected = ::poll(&pfd, 1, 200) == 1;
            fillers_.push_back(fd);
            if (!connected)
                return;
        }
        throw std::runtime_error("the accept queue never filled");
    }
    ~NeverAcceptingPrinter() {
        for (int fd : fillers_)
            ::close(fd);
        ::close(listener_);
    }
    std::uint16_t port() const { return local_port(listener_); }

  private:
    int listener_;
    std::vector<int> fillers_;
};

// Takes the connection (the kernel completes it) but never reads: once the small receive
// buffer and the sender's buffer are full, writes block.
class NeverReadingPrinter {
  public:
    NeverReadingPrinter() : listener_(loopback_listener(4, 4096)) {}
    ~NeverReadingPrinter() { ::close(listener_); }
    std::uint16_t port() const { return local_port(listener_); }

  private:
    int listener_;
};

// Accepts and at once closes the connection; what is sent afterwards is answered with a reset.
class HangingUpPrinter {
  public:
    HangingUpPrinter() : listener_(loopback_listener(4)) {
        done_ = std::async(std::launch::async, [fd = listener_] {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 10'000) <= 0)
                return;
            int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            ::close(connection);
        });
    }
    ~HangingUpPrinter() {
        ::shutdown(listener_, SHUT_RDWR);
        done_.wait();
        ::close(listener_);
    }
    std::uint16_t port() const { return local_port(listener_); }
    void wait_hung_up() { done_.wait(); }

  private:
    int listener_;
    std::future<void> done_;
};

}  // namespace vost::testing
