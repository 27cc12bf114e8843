#pragma once
// The application as the rest of the host sees it: managed state, events to the windows, the
// async runtime, exit and restart. Nothing here touches GTK; the window side plugs in through
// `Frontend`, so everything above the platform layer can be tested with a recording frontend.

#include <nlohmann/json.hpp>

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/app_config.hpp"
#include "platform/managed_state.hpp"
#include "platform/task_pool.hpp"

namespace vost::platform {

// Insertion-ordered: the page and files see keys in the order they were written.
using Json = nlohmann::ordered_json;

// What the application needs from the windowing side.
class Frontend {
  public:
    virtual ~Frontend() = default;
    // Runs `task` on the main loop; callable from any thread, never blocks.
    virtual void post(std::function<void()> task) = 0;
    // Main thread only: delivers an event (payload as JSON text) to every window's page.
    virtual void emit_to_windows(const std::string& event, const std::string& payload_json) = 0;
    // Main thread only: ends the event loop.
    virtual void quit_loop() = 0;
    // Main thread only: shows, raises and focuses window "main".
    virtual void focus_main_window() = 0;
};

enum class RunEvent { Ready, ExitRequested, Exit };

// State shared by every copy of the handle.
struct AppCore {
    AppConfig config;
    std::shared_ptr<Frontend> frontend;
    ManagedState state;
    std::unique_ptr<TaskPool> tasks;
    std::unique_ptr<TaskPool> blocking;

    std::mutex listeners_mutex;
    std::map<int, std::pair<std::string, std::function<void(const Json&)>>> listeners;
    int next_listener = 1;

    std::atomic<int> exit_code{0};
    std::atomic<bool> restart_requested{false};
};

class AppHandle {
  public:
    explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

    const AppConfig& config() const { return core_->config; }

    template <class T>
    bool manage(std::shared_ptr<T> value) const {
        return core_->state.manage(std::move(value));
    }
    template <class T>
    std::shared_ptr<T> state() const {
        return core_->state.get<T>();
    }

    // Sends an event to every window and to the host's own listeners; any thread, never blocks.
    void emit(std::string_view event, const Json& payload) const;
    // Host-side listener (framework events such as deep links); called on the main thread.
    int listen(std::string event, std::function<void(const Json&)> handler) const;
    void unlisten(int id) const;

    void run_on_main_thread(std::function<void()> task) const;
    void spawn(std::function<void()> task) const;           // async task pool
    void spawn_blocking(std::function<void()> task) const;  // pool for blocking device work

    // Ends the event loop with `code` (from any thread).
    void exit(int code) const;
    // Ends the event loop and starts the program again after clean-up.
    void restart() const;
    void focus_main_window() const;

    std::expected<std::filesystem::path, std::string> app_data_dir() const;
    std::expected<std::filesystem::path, std::string> app_log_dir() const;

    // A handle whose windows are `frontend` (tests, tools).
    static AppHandle create(AppConfig config, std::shared_ptr<Frontend> frontend);
    const std::shared_ptr<AppCore>& core() const { return core_; }

  private:
    std::shared_ptr<AppCore> core_;
};

}  // namespace vost::platform
