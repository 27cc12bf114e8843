/*
 * Brings the backend up on a thread of its own, PostgreSQL first and then the API service that
 * gets its DSN, and afterwards keeps both running. StartupRun ties that thread to the rest of the
 * program: every wait in it goes through one mutex and condition variable, so a quit can interrupt
 * it and then block until the thread has ended. Progress goes to StartupState, which can be asked
 * at any time, and out as the events "backend-ready" and "startup-error". The end of the code
 * holds helpers that read the process arguments and gather connection details.
 */
#include "backend/startup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "backend/db_config.hpp"
#include "platform/log.hpp"
#include "util/text.hpp"

namespace vost {
namespace fs = std::filesystem;

// The last branch takes whatever is neither pending nor ready and reads its stage and message, so
// a new alternative without those members fails to compile here.
nlohmann::ordered_json to_json(const StartupStatus& status) {
    return std::visit(
        [](const auto& s) -> nlohmann::ordered_json {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, StartupPending>)
                return {{"status", "pending"}};
            else if constexpr (std::is_same_v<S, StartupReady>)
                return {{"status", "ready"}};
            else
                return {{"status", "error"}, {"stage", s.stage}, {"message", s.message}};
        },
        status);
}

// Only a stored "ready" is checked against the live services; pending and error are returned as
// they stand. A dead service changes the answer given here, not the stored status, which the
// supervisor updates on its own round.
StartupStatus current_startup_status(const platform::AppHandle& app, StartupState& state) {
    LivenessCheck check;
    StartupStatus status;
    {
        // Both values are copied so that the lock is free before the check runs: the check makes
        // connection attempts, and a thread setting the status would have to wait for them.
        std::lock_guard lock(state.mutex);
        status = state.status;
        check = state.liveness;
    }
    if (std::holds_alternative<StartupReady>(status) && check)
        if (auto dead = check(app))
            return std::move(*dead);
    return status;
}

// Returns only after finish(), so calling it from the start-up thread itself would block forever.
// If the thread has already ended, the predicate holds at once and there is no wait.
void StartupRun::cancel_and_wait() {
    std::unique_lock lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return finished_; });
}

bool StartupRun::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

// True when the whole duration passed, false as soon as the run is cancelled, at once if it
// already was. A wake-up from supervising() or finish() only tests the predicate again and does
// not shorten the sleep.
bool StartupRun::sleep_for(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, duration, [&] { return cancelled_; });
}

void StartupRun::finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

bool StartupRun::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

// Stops the supervisor from restarting services. The flag is set before the wait, so a hold
// requested during start-up is already in force in the first round of supervision. False means the
// thread has ended and nobody supervises any more. The flag is not a count: one release() ends the
// hold however often it was taken.
bool StartupRun::hold() {
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.wait(lock, [&] { return supervising_ || finished_; });
    return !finished_;
}

void StartupRun::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
}

bool StartupRun::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

// Wakes a hold() that was called while the services were still starting.
void StartupRun::supervising() {
    std::lock_guard lock(mutex_);
    supervising_ = true;
    changed_.notify_all();
}

namespace {

constexpr std::string_view kTarget = "startup";

// A null log is allowed, since start-up goes on when the log file cannot be opened.
void log_line(logging::AppendFile* log, std::string_view message) {
    if (log)
        logging::write_event(*log, message);
}

void set_status(const platform::AppHandle& app, StartupStatus status) {
    if (auto state = app.state<StartupState>())
        state->set(std::move(status));
}

// Sets the error status, then sends it as "startup-error" (the lock is released by then).
void report_error(const platform::AppHandle& app, std::string stage, std::string message) {
    StartupError error{std::move(stage), std::move(message)};
    set_status(app, error);
    app.emit("startup-error", to_json(StartupStatus(std::move(error))));
}

// The status is set before the event goes out, so a listener that asks for the status on receiving
// it does not find the old one.
void mark_ready(const platform::AppHandle& app) {
    set_status(app, StartupReady{});
    app.emit("backend-ready", nullptr);
}

}  // namespace

// Runs until the run is cancelled or one service cannot be brought back; the second case ends
// supervision of the other services too. Services are visited in list order, so one that depends
// on another must come after it.
void supervise(const platform::AppHandle& app, StartupRun& run,
               const std::vector<WatchedService>& services, const SupervisionPolicy& policy,
               logging::AppendFile* log) {
    run.supervising();
    // The sleep comes first, so the first check happens one interval after start-up, and
    // cancelling ends the loop without waiting for the interval to pass.
    while (run.sleep_for(policy.interval)) {
        bool restarted = false;
        for (const auto& service : services) {
            if (run.held() || service.alive())
                continue;
            log_line(log, fmt::format("{} stopped; starting it again.", service.name));
            platform::log_warn(kTarget, "{} stopped; starting it again", service.name);
            report_error(app, service.stage,
                         fmt::format("{} stopped; starting it again.", service.name));
            std::string why = "held";
            bool back = false;
            for (int attempt = 1; attempt <= policy.attempts && !back; ++attempt) {
                // The first attempt is immediate and the pause lies between attempts: with 3
                // attempts there are at most 2 pauses.
                if (attempt > 1 && !run.sleep_for(policy.pause))
                    return;
                if (run.cancelled())
                    return;
                // A hold taken between attempts leaves the service down without reporting a final
                // failure. The next round after release() finds it dead and starts over with the
                // full number of attempts.
                if (run.held())
                    break;
                auto started = service.restart();
                back = started.has_value();
                if (!back) {
                    why = started.error();
                    log_line(log,
                             fmt::format("{} start {} FAILED: {}", service.name, attempt, why));
                }
            }
            // Checked before the result is judged, because a restart cut short by quitting also
            // comes back as a failure and must not be reported as one.
            if (run.cancelled())
                return;
            if (!back && !run.held()) {
                auto message =
                    fmt::format("{} stopped and could not be started again: {}", service.name, why);
                log_line(log, message);
                platform::log_error(kTarget, "{}", message);
                report_error(app, service.stage, std::move(message));
                return;
            }
            restarted = restarted || back;
        }
        // Done once after the whole round, so two services restarted together give a single
        // "backend-ready", sent when the last of them is back.
        if (restarted && !run.held()) {
            log_line(log, "Backend is back. Emitting backend-ready.");
            platform::log_info(kTarget, "the backend is back");
            mark_ready(app);
        }
    }
}

// Tries the port once per interval and ends in "ready" either way: after the last attempt it only
// warns, and the interface is released regardless. Only cancelling leaves the status untouched.
// Without a run the wait cannot be interrupted.
void wait_for_api_ready(const platform::AppHandle& app, logging::AppendFile* log,
                        const ReadinessWait& wait, StartupRun* run) {
    for (int attempt = 1; attempt <= wait.attempts; ++attempt) {
        if (!run)
            std::this_thread::sleep_for(wait.interval);
        else if (!run->sleep_for(wait.interval))
            return;
        if (sidecar::port_accepts(wait.port, wait.connect_timeout)) {
            log_line(log, fmt::format(
                              "API is accepting connections (attempt {}). Emitting backend-ready.",
                              attempt));
            platform::log_info(kTarget, "the API service answers (attempt {})", attempt);
            mark_ready(app);
            return;
        }
    }
    if (run && run->cancelled())
        return;
    set_status(app, StartupReady{});
    // Counts the sleeps but not the time spent connecting, and cuts off fractions: 10 attempts at
    // 250 ms make 2500 ms and are logged as 2 s.
    const auto waited =
        std::chrono::duration_cast<std::chrono::seconds>(wait.interval * wait.attempts);
    log_line(log, fmt::format("WARNING: API did not become ready within {} s. Emitting "
                              "backend-ready anyway.",
                              waited.count()));
    platform::log_warn(kTarget, "the API service did not answer within {} s", waited.count());
    app.emit("backend-ready", nullptr);
}

// Blocks for as long as the services are supervised. After each long step cancellation is tested
// before the result, so a quit during start-up does not show up as an error.
void startup_thread(const platform::AppHandle& app, const InstanceSecrets& secrets,
                    const StartupOptions& options, StartupRun& run) {
    // Owns the file for the whole call; the log pointer below points into it, and is null when
    // opening failed.
    std::optional<logging::AppendFile> opened;
    if (auto file = logging::open_api_log(app))
        opened = std::move(*file);
    logging::AppendFile* log = opened ? &*opened : nullptr;

    const auto pg_port = options.cluster ? options.cluster->server_port : postgres::kServerPort;
    log_line(log, fmt::format("Starting portable PostgreSQL on port {}...", pg_port));
    auto config = options.cluster ? postgres::manager::start(app, *options.cluster)
                                  : postgres::manager::start(app);
    // Quitting meanwhile: what was started is stopped by the exit path, which waits for us.
    if (run.cancelled())
        return;
    if (!config) {
        log_line(log, fmt::format("PostgreSQL start FAILED: {}", config.error()));
        fmt::print(stderr, "[vost] PostgreSQL start failed: {}\n", config.error());
        report_error(app, "postgresql", config.error());
        log_line(log, "Aborting sidecar launch due to PostgreSQL failure.");
        return;
    }

    log_line(log, fmt::format("PostgreSQL ready. Connection: {}", config->masked_dsn()));
    std::optional<fs::path> data_dir;
    if (options.cluster)
        data_dir = options.cluster->app_data_dir;
    else if (auto dir = app.app_data_dir())
        data_dir = *dir;
    log_line(log, fmt::format("DB config file: {}",
                              data_dir ? (*data_dir / db_config::kFileName).string()
                                       : std::string("<unknown>")));
    const std::string dsn = config->to_dsn();

    sidecar::Options sidecar_options =
        options.sidecar ? *options.sidecar : sidecar::resolve_options(app);
    // Fills in the directory only when the options name none, and only now, after the PostgreSQL
    // start, when its managed state can be asked.
    if (!sidecar_options.postgres_bin_dir)
        if (auto pg = app.state<postgres::PostgresState>())
            sidecar_options.postgres_bin_dir = pg->bin_dir();
    log_line(log, fmt::format("Starting API service on port {}...", sidecar_options.port));
    std::optional<fs::path> api_log;
    if (auto path = logging::api_log_path(app))
        api_log = *path;
    const bool verbose = options.verbose.value_or(has_verbose_flag(command_line()));

    auto started = sidecar::start(app, sidecar_options, dsn, secrets, api_log, verbose);
    if (run.cancelled())
        return;
    if (!started) {
        log_line(log, fmt::format("API service FAILED: {}", started.error()));
        fmt::print(stderr, "[vost] API sidecar failed: {}\n", started.error());
        report_error(app, "sidecar", started.error());
        return;
    }
    log_line(log, "API service spawned successfully.");
    wait_for_api_ready(app, log, options.wait, &run);
    if (run.cancelled())
        return;

    // A copy, because the liveness check handed to StartupState captures it and may still be
    // called after this function has returned.
    const auto cluster_port = config->port;
    // PostgreSQL comes first so that, when both are down, the database is started before the API
    // service that connects to it. The restart functions capture locals by reference, which holds
    // because supervise() runs within this call.
    std::vector<WatchedService> services;
    services.push_back(WatchedService{
        "postgresql", "PostgreSQL",
        [cluster_port] { return postgres::is_postgres_responding(cluster_port); },
        [&]() -> std::expected<void, std::string> {
            auto again = options.cluster ? postgres::manager::start(app, *options.cluster)
                                         : postgres::manager::start(app);
            if (!again)
                return std::unexpected(again.error());
            return {};
        }});
    services.push_back(WatchedService{
        "sidecar", "The API service",
        [&app] {
            auto api = app.state<sidecar::ApiProcess>();
            return api && api->running();
        },
        [&]() -> std::expected<void, std::string> {
            if (auto again = sidecar::start(app, sidecar_options, dsn, secrets, api_log, verbose);
                !again)
                return again;
            // A spawned process is not enough: the restart counts as successful once the port
            // accepts a connection, so "backend-ready" is not sent too early.
            for (int attempt = 0; attempt < options.wait.attempts; ++attempt) {
                if (!run.sleep_for(options.wait.interval))
                    return std::unexpected(std::string("cancelled"));
                if (sidecar::port_accepts(options.wait.port, options.wait.connect_timeout))
                    return {};
            }
            return std::unexpected(fmt::format("it does not answer on port {}", options.wait.port));
        }});
    // Probes short enough for the main thread: loopback answers or refuses at once.
    if (auto state = app.state<StartupState>())
        state->watch(
            [cluster_port](const platform::AppHandle& handle) -> std::optional<StartupError> {
                if (!postgres::is_postgres_responding(cluster_port, std::chrono::milliseconds(100)))
                    return StartupError{"postgresql", "PostgreSQL stopped; starting it again."};
                auto api = handle.state<sidecar::ApiProcess>();
                if (!api || !api->running())
                    return StartupError{"sidecar", "The API service stopped; starting it again."};
                return std::nullopt;
            });
    supervise(app, run, services, options.supervision, log);
}

void start_startup_thread(const platform::AppHandle& app, InstanceSecrets secrets,
                          StartupOptions options) {
    auto run = std::make_shared<StartupRun>();
    // The managed run doubles as the guard against a second thread: manage() refuses when one is
    // there already. It also lets stop_startup_thread() find the run later.
    if (!app.manage(run)) {
        platform::log_warn(kTarget, "the start-up thread runs already");
        return;
    }
    try {
        std::thread([app, secrets = std::move(secrets), options = std::move(options),
                     run]() mutable {
            {
                // Dropped before the end is announced: the exit path that waits for it may be
                // about to tear the application down.
                platform::AppHandle handle = std::move(app);
                // An exception leaving a thread function would terminate the whole process. Caught
                // here, it becomes an error status, and finish() below is still reached.
                try {
                    startup_thread(handle, secrets, options, *run);
                } catch (const std::exception& e) {
                    platform::log_error(kTarget, "the start-up thread failed: {}", e.what());
                    if (!run->cancelled())
                        report_error(
                            handle,
                            handle.state<postgres::PostgresState>() ? "sidecar" : "postgresql",
                            e.what());
                }
            }
            // Has to be reached on every path, otherwise cancel_and_wait() would hang at exit.
            run->finish();
        }).detach();
    } catch (const std::system_error& e) {
        // The run is already managed although no thread exists, so it is marked finished here to
        // keep the exit path from waiting for it.
        run->finish();
        fmt::print(stderr, "[vost] cannot start the start-up thread: {}\n", e.what());
        report_error(app, "postgresql",
                     fmt::format("cannot start the start-up thread: {}", e.what()));
    }
}

// Blocks until the thread has ended, so afterwards it cannot start another service behind the back
// of the exit path.
void stop_startup_thread(const platform::AppHandle& app) {
    if (auto run = app.state<StartupRun>())
        run->cancel_and_wait();
}

// The kernel ends each argument with a NUL byte. For "vost\0--verbose\0" the cuts are 0 to 4 and 5
// to 14, and begin = 15 equals the size and ends the loop. Empty arguments are kept. If the file
// cannot be opened the list is empty, which reads as no flags given.
std::vector<std::string> command_line() {
    std::vector<std::string> arguments;
    int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return arguments;
    std::string text;
    std::array<char, 4096> chunk{};
    for (;;) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto end = text.find('\0', begin);
        // Text without a closing NUL still yields its last argument; begin then moves past the end
        // and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        arguments.emplace_back(text, begin, end - begin);
        begin = end + 1;
    }
    return arguments;
}

// Only the exact word counts, so "--verbose=1" does not.
bool has_verbose_flag(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments)
        if (argument == "--verbose")
            return true;
    return false;
}

// Host, port, user and database are the db_config defaults, not values read from the running
// cluster. A missing data directory fails the whole call, while a log path that cannot be resolved
// becomes an empty string.
std::expected<nlohmann::ordered_json, std::string> db_connection_info(
    const platform::AppHandle& app) {
    auto dir = app.app_data_dir();
    if (!dir)
        return std::unexpected(fmt::format("cannot resolve app_data_dir: {}", dir.error()));
    auto text_of = [](const std::expected<fs::path, std::string>& path) {
        // File names on Linux may hold arbitrary bytes, and the JSON library throws by default
        // when it serialises a string that is not valid UTF-8.
        return path ? lossy_utf8(path->string()) : std::string();
    };
    nlohmann::ordered_json info;
    info["host"] = db_config::kDefaultHost;
    info["port"] = db_config::kDefaultPort;
    info["user"] = db_config::kDefaultUser;
    info["database"] = db_config::kDefaultName;
    info["config_file"] = lossy_utf8((*dir / db_config::kFileName).string());
    info["data_dir"] = lossy_utf8((*dir / "pgdata").string());
    info["api_log"] = text_of(logging::api_log_path(app));
    info["postgres_log"] = text_of(logging::postgres_log_path(app));
    return info;
}

}  // namespace vost
