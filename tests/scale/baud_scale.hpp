#pragma once
// A scale on the far end of a pseudo-terminal that only makes sense at its own line speed: the
// master side sees the baud rate the port was opened with, so the scale streams its lines and
// answers its commands at that speed, and sends line noise (or nothing) at any other, as a real
// scale read at the wrong baud does. Nothing is sent while the port is closed.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_pair.hpp"

namespace vost::scale::testing {

struct ScaleBehaviour {
    std::optional<speed_t> baud;  // its line speed; none: it talks at every speed
    std::string line;             // sent on its own every `every` (empty: only answers)
    std::map<std::string, std::string> replies;  // command (line end included) → answer
    bool noise_at_other_bauds = false;           // garbage when the speed is wrong
    std::set<speed_t> noise_at;                  // garbage at these speeds only
    std::chrono::milliseconds every{20};
};

class BaudScale {
  public:
    explicit BaudScale(ScaleBehaviour behaviour)
        : behaviour_(std::move(behaviour)), thread_([this] { run(); }) {}
    BaudScale(const BaudScale&) = delete;
    BaudScale& operator=(const BaudScale&) = delete;
    ~BaudScale() {
        stop_ = true;
        thread_.join();
    }

    const std::string& port() const { return pty_.slave_path(); }

    // Held while the scale reads the line speed and sends at it. A port opened under it (see
    // ListingFactory::open_under) never receives bytes meant for the speed it was opened at
    // before.
    std::mutex& line() { return line_; }

    // Every command line received, at any speed.
    std::vector<std::string> commands() {
        std::lock_guard lock(mutex_);
        return commands_;
    }

  private:
    // Bytes a UART makes of a frame sent at another speed: never a line, never a digit.
    static constexpr std::string_view kNoise = "\xF0\x8E\xFE\x80\xC3\x9F\xE1\xF8";

    speed_t speed() const {
        termios tio{};
        ::tcgetattr(pty_.master_fd(), &tio);
        return ::cfgetospeed(&tio);
    }

    void offer(std::string_view bytes) {
        // Never block on a full queue: a port that stopped reading just loses the bytes.
        (void)!::write(pty_.master_fd(), bytes.data(), bytes.size());
    }

    void run() {
        ::fcntl(pty_.master_fd(), F_SETFL, ::fcntl(pty_.master_fd(), F_GETFL) | O_NONBLOCK);
        std::string pending;
        auto next_send = std::chrono::steady_clock::now();
        while (!stop_) {
            pollfd pfd{pty_.master_fd(), POLLIN, 0};
            const int ready = ::poll(&pfd, 1, 5);
            if (ready > 0 && (pfd.revents & POLLHUP) && !(pfd.revents & POLLIN)) {
                // The port is closed.
                pending.clear();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            std::lock_guard line(line_);
            // The port may have closed since the poll; what is sent now would wait for the
            // next open, at another speed.
            pollfd again{pty_.master_fd(), 0, 0};
            const bool open_now = !(::poll(&again, 1, 0) > 0 && (again.revents & POLLHUP));
            const speed_t now_speed = speed();
            const bool right_speed = !behaviour_.baud || now_speed == *behaviour_.baud;
            const bool noisy = behaviour_.noise_at.contains(now_speed) ||
                               (!right_speed && behaviour_.noise_at_other_bauds);
            if (ready > 0 && (pfd.revents & POLLIN)) {
                char buffer[256];
                const ssize_t n = ::read(pty_.master_fd(), buffer, sizeof buffer);
                if (n > 0)
                    pending.append(buffer, static_cast<std::size_t>(n));
                for (auto end = pending.find('\n'); end != std::string::npos;
                     end = pending.find('\n')) {
                    std::string command = pending.substr(0, end + 1);
                    pending.erase(0, end + 1);
                    {
                        std::lock_guard lock(mutex_);
                        commands_.push_back(command);
                    }
                    if (auto reply = behaviour_.replies.find(command);
                        open_now && right_speed && reply != behaviour_.replies.end())
                        offer(reply->second);
                }
            }
            const auto now = std::chrono::steady_clock::now();
            if (now < next_send || !open_now)
                continue;
            next_send = now + behaviour_.every;
            if (right_speed && !behaviour_.line.empty())
                offer(behaviour_.line);
            else if (noisy)
                offer(kNoise);
        }
    }

    ScaleBehaviour behaviour_;
    vost::testing::PtyPair pty_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::mutex line_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

}  // namespace vost::scale::testing
