#pragma once
// The start-up status that the interface reads before it uses the local backend, and the
// start-up thread of offline mode: PostgreSQL, then the API service, then the wait for its port,
// ending in "backend-ready" or "startup-error"; after that the thread watches both and starts a
// dead one again.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/postgres/manager.hpp"
#include "backend/sidecar.hpp"
#include "platform/app.hpp"
#include "shell/instance_secret.hpp"
#include "shell/logging.hpp"

namespace vost {

struct StartupPending {};
struct StartupReady {};
struct StartupError {
    std::string stage;  // "postgresql" or "sidecar"
    std::string message;
};
using StartupStatus = std::variant<StartupPending, StartupReady, StartupError>;

// {"status":"pending"}, {"status":"ready"}, {"status":"error","stage":…,"message":…}
nlohmann::ordered_json to_json(const StartupStatus& status);

// The first service of the backend found dead, as the supervisor would report it.
using LivenessCheck = std::function<std::optional<StartupError>(const platform::AppHandle&)>;

// Managed state: the current status, locked only to read or replace it.
struct StartupState {
    static constexpr const char* kStateName = "StartupState";
    std::mutex mutex;
    StartupStatus status = StartupPending{};
    // Set once the backend is supervised; consulted by `current`.
    LivenessCheck liveness;

    StartupStatus get() {
        std::lock_guard lock(mutex);
        return status;
    }
    void set(StartupStatus next) {
        std::lock_guard lock(mutex);
        status = std::move(next);
    }
    void watch(LivenessCheck check) {
        std::lock_guard lock(mutex);
        liveness = std::move(check);
    }
};

// The status as the page reads it: "ready" is checked against the services at that moment, so
// that a death the supervisor has not seen yet (it looks once per interval) is told already.
StartupStatus current_startup_status(const platform::AppHandle& app, StartupState& state);

// Managed state while the start-up thread of offline mode exists. The exit path cancels it and
// waits until it has finished its current step, so that nothing it starts is left running after
// the program ends.
class StartupRun {
  public:
    // Marks the run cancelled, wakes its waits and blocks until the thread has finished.
    // Returns at once when the thread has finished already; harmless when repeated.
    void cancel_and_wait();
    bool cancelled() const;
    // Sleeps for `duration`; false (early) when the run is cancelled.
    bool sleep_for(std::chrono::milliseconds duration);
    // Called by the thread as its last act.
    void finish();
    bool finished() const;

    // While held (an update install replaces the program) nothing stopped is started again.
    // Waits until the first start has ended, so that it starts nothing behind the holder's back.
    // True when a supervisor will start the backend again on release.
    bool hold();
    void release();
    bool held() const;
    // Called by the thread once the first start has ended and supervision begins.
    void supervising();

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false;
    bool finished_ = false;
    bool supervising_ = false;
    bool held_ = false;
};

// The wait for the API service's port.
struct ReadinessWait {
    std::uint16_t port = sidecar::kApiPort;
    int attempts = 120;
    std::chrono::milliseconds interval{500};
    std::chrono::milliseconds connect_timeout{300};
};

// How a dead PostgreSQL or API service is brought back once the backend was ready.
struct SupervisionPolicy {
    std::chrono::milliseconds interval{1000};  // between two checks
    int attempts = 3;                          // starts of one outage before giving up
    std::chrono::milliseconds pause{2000};     // between two failed starts
};

// One service of the offline backend as the supervisor sees it.
struct WatchedService {
    std::string stage;  // as in StartupError
    std::string name;   // in the texts
    std::function<bool()> alive;
    // Started again and answering, or why not.
    std::function<std::expected<void, std::string>()> restart;
};

// Checks the services in order every interval until the run is cancelled. A dead one sets the
// error status and sends "startup-error", is started again (up to `attempts`, `pause` apart),
// then "backend-ready" follows once all are back. A service that cannot be brought back leaves
// the error in place and ends the supervision. Nothing is started while the run is held.
void supervise(const platform::AppHandle& app, StartupRun& run,
               const std::vector<WatchedService>& services, const SupervisionPolicy& policy,
               logging::AppendFile* log);

// What the start-up thread starts; every part is resolved from the application handle when
// absent (tests give their own ports and folders).
struct StartupOptions {
    std::optional<postgres::ClusterOptions> cluster;
    // Without a PostgreSQL program directory of its own, the running cluster's is used.
    std::optional<sidecar::Options> sidecar;
    ReadinessWait wait;
    SupervisionPolicy supervision;
    std::optional<bool> verbose;  // from the command line when absent
};

// Places StartupRun and starts the start-up thread (not named, not joined).
void start_startup_thread(const platform::AppHandle& app, InstanceSecrets secrets,
                          StartupOptions options = {});
// The thread's body.
void startup_thread(const platform::AppHandle& app, const InstanceSecrets& secrets,
                    const StartupOptions& options, StartupRun& run);
// Probes the port until it answers or the attempts run out, then sets `ready` and sends
// "backend-ready" (also when it never answered). Ends early, sending nothing, when `run` is
// cancelled.
void wait_for_api_ready(const platform::AppHandle& app, logging::AppendFile* log,
                        const ReadinessWait& wait = {}, StartupRun* run = nullptr);
// Cancels a start-up thread that still runs and waits for it; nothing to do without one.
void stop_startup_thread(const platform::AppHandle& app);

// The program's own argument list (its name first), as the system recorded it.
std::vector<std::string> command_line();
// Whether any argument is exactly "--verbose".
bool has_verbose_flag(const std::vector<std::string>& arguments);

// The answer of "get_db_connection_info": the local cluster's fixed address and its files.
// Error: "cannot resolve app_data_dir: {}".
std::expected<nlohmann::ordered_json, std::string> db_connection_info(
    const platform::AppHandle& app);

}  // namespace vost
