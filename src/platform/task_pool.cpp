/*
 * Runs queued tasks on worker threads that share one queue, one condition variable and one mutex.
 * spawn queues a task and may add a worker; a worker takes the front task and runs it with the
 * mutex released, so that a task may itself call spawn. Workers end only when the pool is stopping
 * and the queue is empty.
 */
#include "platform/task_pool.hpp"

#include <exception>

#include "platform/log.hpp"
#include "platform/thread.hpp"

namespace vost::platform {

TaskPool::TaskPool(std::string name, std::size_t min_threads, std::size_t max_threads)
    : name_(std::move(name)),
      max_threads_(std::max(max_threads, std::max<std::size_t>(min_threads, 1))) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < std::max<std::size_t>(min_threads, 1); ++i)
        start_worker();
}

TaskPool::~TaskPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_)
        worker.join();
}

void TaskPool::spawn(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        // Idle workers are counted against all waiting tasks: with one idle and two queued, 1 < 2
        // starts another worker, up to max_threads_.
        if (idle_ < queue_.size() && workers_.size() < max_threads_)
            start_worker();
    }
    wake_.notify_one();
}

void TaskPool::start_worker() {
    workers_.emplace_back([this] { worker_loop(); });
}

void TaskPool::worker_loop() {
    set_current_thread_name(name_);
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty())
            return;  // stopping and drained
        auto task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            log_error("runtime", "task of {} failed: {}", name_, e.what());
        } catch (...) {
            log_error("runtime", "task of {} failed", name_);
        }
        lock.lock();
    }
}

}  // namespace vost::platform
