#pragma once
// A balance on the far end of a pseudo-terminal: it answers the commands it knows with scripted
// lines, records every command it received, and sends whatever the test gives it.

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_pair.hpp"

namespace vost::testing {

class SimulatedScale {
  public:
    // `replies`: command bytes (line end included) → what the balance answers.
    explicit SimulatedScale(std::map<std::string, std::string> replies)
        : replies_(std::move(replies)), thread_([this] { run(); }) {}
    SimulatedScale(const SimulatedScale&) = delete;
    SimulatedScale& operator=(const SimulatedScale&) = delete;
    ~SimulatedScale() {
        stop_ = true;
        thread_.join();
    }

    const std::string& port() const { return pty_.slave_path(); }

    // Output the balance sends on its own (continuous mode).
    void send(std::string_view bytes) const { pty_.send(bytes); }

    // Waits until `count` commands arrived; the commands received so far.
    std::vector<std::string> commands(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return commands_.size() >= count; });
        return commands_;
    }

  private:
    void run() {
        std::string pending;
        while (!stop_) {
            pollfd pfd{pty_.master_fd(), POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0)
                continue;
            char buffer[256];
            ssize_t n = ::read(pty_.master_fd(), buffer, sizeof buffer);
            if (n <= 0)
                continue;
            pending.append(buffer, static_cast<std::size_t>(n));
            // Commands end with LF; answer each one the balance knows.
            for (auto end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                std::string command = pending.substr(0, end + 1);
                pending.erase(0, end + 1);
                if (auto reply = replies_.find(command); reply != replies_.end())
                    pty_.send(reply->second);
                std::lock_guard lock(mutex_);
                commands_.push_back(command);
                changed_.notify_all();
            }
        }
    }

    PtyPair pty_;
    std::map<std::string, std::string> replies_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

}  // namespace vost::testing
