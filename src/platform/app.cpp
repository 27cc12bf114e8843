/*
 * Carries events and tasks between threads for the application handle. Copies of a handle share
 * one core; window work is posted to the main loop and background work goes to one of two pools.
 * The closures built here hold the core weakly, because the core owns the frontend that queues
 * them and a strong reference could keep both alive. If the core is gone when they run, they do
 * nothing.
 */
#include "platform/app.hpp"

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/paths.hpp"

namespace vost::platform {

void AppHandle::emit(std::string_view event, const Json& payload) const {
    // Serialised here, on the sending thread, so the main loop only forwards text.
    std::string text = payload.dump(-1, ' ', true, Json::error_handler_t::replace);
    std::weak_ptr<AppCore> weak = core_;
    core_->frontend->post([weak, event = std::string(event), text = std::move(text)] {
        auto core = weak.lock();
        if (!core)
            return;
        core->frontend->emit_to_windows(event, text);
        std::vector<std::function<void(const Json&)>> handlers;
        {
            // Matching handlers are copied under the lock and called after it is released, so a
            // handler may itself call listen or unlisten without deadlock. One removed after the
            // copy can therefore still receive this event.
            std::lock_guard lock(core->listeners_mutex);
            for (auto& [id, listener] : core->listeners)
                if (listener.first == event)
                    handlers.push_back(listener.second);
        }
        if (handlers.empty())
            return;
        Json parsed = Json::parse(text, nullptr, false);
        for (auto& handler : handlers)
            handler(parsed);
    });
}

int AppHandle::listen(std::string event, std::function<void(const Json&)> handler) const {
    std::lock_guard lock(core_->listeners_mutex);
    // Ids count up from 1 and are not reused after unlisten. The map is ordered by id, so handlers
    // run in the order they were registered.
    int id = core_->next_listener++;
    core_->listeners.emplace(id, std::make_pair(std::move(event), std::move(handler)));
    return id;
}

void AppHandle::unlisten(int id) const {
    std::lock_guard lock(core_->listeners_mutex);
    core_->listeners.erase(id);
}

void AppHandle::run_on_main_thread(std::function<void()> task) const {
    core_->frontend->post(std::move(task));
}

void AppHandle::spawn(std::function<void()> task) const {
    core_->tasks->spawn(std::move(task));
}

void AppHandle::spawn_blocking(std::function<void()> task) const {
    core_->blocking->spawn(std::move(task));
}

void AppHandle::exit(int code) const {
    // Stored before the quit is posted, so the code is in place when the loop ends. A later call
    // overwrites it.
    core_->exit_code = code;
    std::weak_ptr<AppCore> weak = core_;
    core_->frontend->post([weak] {
        if (auto core = weak.lock())
            core->frontend->quit_loop();
    });
}

void AppHandle::restart() const {
    // Set before exit, since the loop may end on another thread as soon as the quit is posted.
    core_->restart_requested = true;
    exit(0);
}

void AppHandle::focus_main_window() const {
    std::weak_ptr<AppCore> weak = core_;
    core_->frontend->post([weak] {
        if (auto core = weak.lock())
            core->frontend->focus_main_window();
    });
}

std::expected<std::filesystem::path, std::string> AppHandle::app_data_dir() const {
    return Paths::app_data_dir(core_->config.identifier);
}

std::expected<std::filesystem::path, std::string> AppHandle::app_log_dir() const {
    return Paths::app_log_dir(core_->config.identifier);
}

AppHandle AppHandle::create(AppConfig config, std::shared_ptr<Frontend> frontend) {
    auto core = std::make_shared<AppCore>();
    core->config = std::move(config);
    core->frontend = std::move(frontend);
    // hardware_concurrency may report 0 when the count is unknown, which gives 4 here; 2 also
    // gives 4, and 16 stays 16.
    std::size_t cores = std::max(4u, std::thread::hardware_concurrency());
    core->tasks = std::make_unique<TaskPool>("vost-task", cores, cores);
    // Blocking work waits on devices, networks and the user: a worker each, never a queue.
    core->blocking = std::make_unique<TaskPool>("vost-blocking", 1, 512);
    return AppHandle(std::move(core));
}

}  // namespace vost::platform
