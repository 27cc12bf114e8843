#pragma once
// A pseudo-terminal pair standing in for a serial device: the code under test opens `slave_path()`
// like any port; the test plays the device on the master side.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vost::testing {

class PtyPair {
  public:
    PtyPair() {
        int slave = -1;
        char name[256] = {};
        termios raw{};
        cfmakeraw(&raw);
        if (::openpty(&master_, &slave, name, &raw, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        // The code under test opens its own descriptor by path.
        ::close(slave);
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        slave_path_ = name;
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    ~PtyPair() { hang_up(); }

    const std::string& slave_path() const { return slave_path_; }
    int master_fd() const { return master_; }

    // The device side sends bytes.
    void send(std::string_view bytes) const {
        while (!bytes.empty()) {
            ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n <= 0)
                throw std::runtime_error("pty write failed");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // The device side receives what the port wrote, waiting up to `timeout` for `count` bytes.
    std::string receive(std::size_t count, std::chrono::milliseconds timeout) const {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (out.size() < count) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[512];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

    // The baud rate the port chose for the line, as the master sees the pair's settings.
    speed_t output_speed() const {
        termios tio{};
        ::tcgetattr(master_, &tio);
        return cfgetospeed(&tio);
    }

    // Unplugs the device: the port's next read must fail.
    void hang_up() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

  private:
    int master_ = -1;
    std::string slave_path_;
};

}  // namespace vost::testing
