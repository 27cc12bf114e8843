#pragma once
// What a connection thread shares with the manager besides its status: the stop flag, the
// command queue and the signal that the thread has ended.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace vost::scale {

// Once set, never cleared. Waiters wake at once instead of sleeping out their delay.
class StopSignal {
  public:
    void request() {
        {
            std::lock_guard lock(mutex_);
            flag_.store(true);
        }
        wake_.notify_all();
    }
    bool requested() const { return flag_.load(); }

    // Waits until `deadline` or a stop request; true when stop was requested.
    bool wait_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        return wake_.wait_until(lock, deadline, [this] { return flag_.load(); });
    }

  private:
    std::atomic<bool> flag_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
};

enum class ScaleCommand : std::uint8_t { Tare };

// Unbounded, first in first out. Closed when the connection thread is gone, so a command can
// never wait for a reader that will not come.
class CommandChannel {
  public:
    // False when the receiving thread has ended.
    bool send(ScaleCommand command) {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        queue_.push_back(command);
        return true;
    }
    std::vector<ScaleCommand> take_all() {
        std::lock_guard lock(mutex_);
        std::vector<ScaleCommand> out(queue_.begin(), queue_.end());
        queue_.clear();
        return out;
    }
    bool empty() {
        std::lock_guard lock(mutex_);
        return queue_.empty();
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        queue_.clear();
    }

  private:
    std::mutex mutex_;
    std::deque<ScaleCommand> queue_;
    bool closed_ = false;
};

// Set once by the connection thread as its last act.
class DoneSignal {
  public:
    void finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
    }
    bool wait_for(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, timeout, [this] { return done_; });
    }
    bool done() {
        std::lock_guard lock(mutex_);
        return done_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
};

}  // namespace vost::scale
