#pragma once
// The single-instance guard: the first copy of the program holds a lock in the user's runtime
// directory and listens on a Unix socket beside it; a later copy hands its arguments and working
// directory to the first over that socket and ends.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/application.hpp"

namespace vost::platform {

struct ForwardedLaunch {
    std::vector<std::string> args;  // the whole argument list, the program's own name first
    std::string cwd;
};

// The hand-over's payload: the argument count, each argument, the working directory; every
// length and count a 32-bit big-endian number. nullopt when it is malformed or has bytes left.
std::string encode_hand_over(const ForwardedLaunch& launch);
std::optional<ForwardedLaunch> decode_hand_over(std::string_view payload);

struct SingleInstanceOptions {
    std::filesystem::path socket_path;
    std::filesystem::path lock_path;
    // How long a later copy tries to reach the first one (it may be starting or ending).
    std::chrono::milliseconds hand_over_timeout{10'000};
    // How long the first copy waits for a connected peer's message.
    std::chrono::milliseconds read_timeout{2'000};
    std::size_t max_message_bytes = 1024 * 1024;
};

// The lock and socket of `identifier` in the user's runtime directory.
std::expected<SingleInstanceOptions, std::string> single_instance_options(
    const std::string& identifier);

struct GuardError {
    bool running_copy_exists;  // false: the guard could not be set up at all
    std::string text;
};

// Managed state of the first copy. `release()` gives up the socket and the lock, so that a new
// copy of the program (after an update) can take over; a restart through the application does
// it already when the plugins end.
class SingleInstanceGuard {
  public:
    static constexpr const char* kStateName = "SingleInstanceGuard";
    // Called on the guard's thread for each hand-over; `done` once it was handled.
    using Deliver = std::function<void(ForwardedLaunch launch, std::function<void()> done)>;

    // Becomes the first copy (a guard), or hands `own` to the running copy (null).
    static std::expected<std::shared_ptr<SingleInstanceGuard>, GuardError> acquire(
        const SingleInstanceOptions& options, const ForwardedLaunch& own);

    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Starts answering later copies (connections made before wait in the socket's queue).
    void serve(Deliver deliver);
    void release();

    SingleInstanceGuard(const SingleInstanceOptions& options, int lock_fd, int listen_fd);

  private:
    void accept_loop();
    void handle_connection(int fd);

    // One hand-over in progress; abandoned when the guard is released before it was handled.
    struct Handling {
        std::mutex mutex;
        std::condition_variable changed;
        bool handled = false;
        bool abandoned = false;
    };

    SingleInstanceOptions options_;
    std::mutex mutex_;
    std::shared_ptr<Handling> current_;
    bool stopping_ = false;
    bool released_ = false;
    int lock_fd_ = -1;
    int listen_fd_ = -1;
    int wake_fd_ = -1;
    Deliver deliver_;
    std::thread thread_;
};

using LaunchCallback =
    std::function<void(const AppHandle& app, std::vector<std::string> args, std::string cwd)>;

// The guard as a plugin: it decides in `on_build` (a later copy ends there with status 0 once
// the first copy has its arguments), answers from `on_ready` and releases in `on_exit`. The
// callback runs on the main thread.
std::unique_ptr<Plugin> single_instance_plugin(int argc, char** argv, LaunchCallback callback);

}  // namespace vost::platform
