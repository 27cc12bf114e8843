#pragma once
// Worker pools of the async runtime: a fixed pool for tasks, an elastic one for blocking device
// work. Tasks must not throw; an escaping exception is caught and logged.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vost::platform {

class TaskPool {
  public:
    // `min_threads` start at once; more are started up to `max_threads` while tasks wait.
    TaskPool(std::string name, std::size_t min_threads, std::size_t max_threads);
    ~TaskPool();  // runs what is queued, then joins every worker
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void spawn(std::function<void()> task);

  private:
    void start_worker();  // mutex_ held
    void worker_loop();

    std::string name_;
    std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> workers_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace vost::platform
