/*
 * Queues posted tasks for one loop thread, which runs them in order, and keeps a list of emitted
 * events that a test can copy or wait on. One mutex guards the queue, the list, the flags and the
 * counter, so calls may come from the test or from a running task. The idle loop and waiting tests
 * share one condition variable, so a new task or event notifies all waiters, as waking just one
 * could pick the wrong thread.
 */
#pragma once
// A frontend for tests: posted tasks run on a thread of its own (standing in for the main
// loop) and events sent to the windows are recorded.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app.hpp"

namespace vost::testing {

class RecordingFrontend final : public platform::Frontend {
  public:
    struct Emitted {
        std::string event;
        nlohmann::ordered_json payload;
    };

    RecordingFrontend() : loop_([this] { run(); }) {}
    ~RecordingFrontend() override {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock so the loop cannot miss it between testing its condition and
            // going to sleep. Tasks still queued run before the join returns.
            stopping_ = true;
        }
        wake_.notify_all();
        loop_.join();
    }

    void post(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_all();
    }
    void emit_to_windows(const std::string& event, const std::string& payload_json) override {
        {
            std::lock_guard lock(mutex_);
            // Text that is not JSON throws here, before anything is recorded.
            emitted_.push_back({event, nlohmann::ordered_json::parse(payload_json)});
        }
        wake_.notify_all();
    }
    // Notes the request and no more: the loop keeps taking tasks until destruction.
    void quit_loop() override {
        std::lock_guard lock(mutex_);
        quit_requested_ = true;
    }
    void focus_main_window() override {
        std::lock_guard lock(mutex_);
        ++focus_requests_;
    }

    std::vector<Emitted> emitted() {
        std::lock_guard lock(mutex_);
        return emitted_;
    }
    std::vector<Emitted> emitted(const std::string& event) {
        std::lock_guard lock(mutex_);
        std::vector<Emitted> out;
        for (const auto& e : emitted_)
            if (e.event == event)
                out.push_back(e);
        return out;
    }
    // Waits until `count` events named `event` have been recorded.
    bool wait_for(const std::string& event, std::size_t count = 1,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        // Counts from the start of the recording, so waiting for a second event of the same name
        // needs `count` 2. Returns false on timeout.
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, timeout, [&] {
            std::size_t n = 0;
            for (const auto& e : emitted_)
                n += e.event == event;
            return n >= count;
        });
    }
    // Runs everything posted so far (the caller waits until the loop thread has drained it).
    void drain() {
        // Tasks run in posting order, so this marker runs after the earlier ones. Calling it from
        // a task would block the loop on itself forever.
        std::promise<void> done;
        post([&] { done.set_value(); });
        done.get_future().wait();
    }
    bool quit_requested() {
        std::lock_guard lock(mutex_);
        return quit_requested_;
    }
    int focus_requests() {
        std::lock_guard lock(mutex_);
        return focus_requests_;
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // An empty queue after the wait means stopping.
            if (tasks_.empty())
                return;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            // Released while the task runs, since it may post or emit, and the mutex is not
            // recursive.
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<Emitted> emitted_;
    bool stopping_ = false;
    bool quit_requested_ = false;
    int focus_requests_ = 0;
    // Declared last so the members `run` uses exist before the thread starts.
    std::thread loop_;
};

// An application handle for tests whose windows are a RecordingFrontend.
inline platform::AppConfig test_app_config() {
    platform::AppConfig config;
    config.product_name = "Brenvika Online";
    config.version = "0.2.61";
    config.identifier = "app.brenvika.desktop.test";
    config.package_name = "vost-desktop";
    return config;
}

}  // namespace vost::testing
