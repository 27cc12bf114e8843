/*
 * Runs the API service as a child process and keeps one instance of it on its port. A start first
 * settles who holds the port, using a TCP probe, the process number recorded by an earlier launch
 * and that process's command name; a leftover service is stopped, and any other holder ends the
 * start with an error. The executable is then verified, spawned with its environment and log
 * descriptors, recorded in the pid file and handed to the managed ApiProcess. That object guards
 * the child's number with a mutex, and reaping the child also removes the pid file.
 */
#include "backend/sidecar.hpp"

#include "platform/net.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "backend/postgres/manager.hpp"
#include "backend/postgres/process.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"
#include "shell/logging.hpp"
#include "util/text.hpp"

namespace vost::sidecar {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "sidecar";

// Reads until end of file instead of asking for the size, because files under /proc report a size
// of 0. The limit is checked after each chunk, so up to 4608 bytes can come back: 4096 pass the
// check and one more chunk of 512 is added. A read error discards what was gathered.
std::optional<std::string> read_small_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    std::array<char, 512> chunk{};
    for (;;) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(chunk.data(), static_cast<std::size_t>(n));
        if (text.size() > 4096)
            break;
    }
    ::close(fd);
    return text;
}

// Whether the path can be examined (a dangling link cannot).
bool examinable(const fs::path& path) {
    std::error_code ec;
    auto st = fs::status(path, ec);
    return !ec && fs::exists(st);
}

// Folds ASCII letters only, independent of the locale.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

ApiProcess::ApiProcess(std::optional<fs::path> pid_file, pid_t child)
    : pid_file_(std::move(pid_file)), child_(child) {}

// After an explicit stop child_ is empty, so this second call does nothing.
ApiProcess::~ApiProcess() {
    stop();
}

// Taking the number out under the lock means that of several concurrent callers only one kills and
// reaps the child. The wait happens outside the lock, so pid() and running() do not block on it.
void ApiProcess::stop() noexcept {
    std::optional<pid_t> child;
    {
        std::lock_guard lock(mutex_);
        child = std::exchange(child_, std::nullopt);
    }
    if (!child)
        return;
    // No graceful stop: the service keeps nothing that a kill could lose.
    (void)::kill(*child, SIGKILL);
    int status = 0;
    // Reaping comes before the pid file is removed; without it the killed child would remain as a
    // zombie. An error other than EINTR, such as no such child, also ends the loop.
    while (::waitpid(*child, &status, 0) < 0 && errno == EINTR) {
    }
    if (pid_file_)
        remove_pid_file(*pid_file_);
}

std::optional<pid_t> ApiProcess::pid() const {
    std::lock_guard lock(mutex_);
    return child_;
}

// More than a query: when the child has ended, this reaps it, forgets its number and removes the
// pid file. The lock is held throughout, so stop cannot signal a number that is being reaped here.
bool ApiProcess::running() noexcept {
    std::lock_guard lock(mutex_);
    if (!child_)
        return false;
    int status = 0;
    pid_t ended;
    do {
        ended = ::waitpid(*child_, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    // With WNOHANG, 0 means the child still runs. Its own number means it was just reaped, and a
    // lasting error is treated as ended too.
    if (ended == 0)
        return true;
    child_.reset();
    if (pid_file_)
        remove_pid_file(*pid_file_);
    return false;
}

// Overwrites the number without stopping anything, so the earlier child must already be gone;
// start ensures this by calling running() first. The pid file path given at construction stays in
// use.
void ApiProcess::adopt(pid_t child) {
    std::lock_guard lock(mutex_);
    child_ = child;
}

bool port_accepts(std::uint16_t port, std::chrono::milliseconds timeout) {
    return platform::loopback_port_accepts(port, timeout);
}

bool is_api_port_open(std::uint16_t port) {
    return port_accepts(port, std::chrono::milliseconds(400));
}

// Probes once before looking at the limit, so a zero limit still gives an answer. The deadline is
// tested only between rounds of a 100 ms sleep and a probe of up to 400 ms, so the call can
// overrun the limit by about one round.
bool wait_port_released(std::chrono::milliseconds limit, std::uint16_t port) {
    if (!is_api_port_open(port))
        return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!is_api_port_open(port))
            return true;
    }
    return false;
}

void send_signal(std::uint32_t pid, Signal signal) {
    // kill gives special meaning to 0 (the caller's own process group) and to negative numbers.
    // Cast to pid_t, 4294967295 would become -1 and signal every process this user may signal.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX))
        return;
    (void)::kill(static_cast<pid_t>(pid), signal == Signal::Term ? SIGTERM : SIGKILL);
}

// Success is judged by the port, not by the process ending: the service came from an earlier
// launch, so it is not a child that waitpid could wait for. The two grace periods add up when TERM
// has no effect.
bool stop_stale_sidecar(std::uint32_t pid, std::uint16_t port, std::chrono::milliseconds term_grace,
                        std::chrono::milliseconds kill_grace) {
    send_signal(pid, Signal::Term);
    if (wait_port_released(term_grace, port))
        return true;
    platform::log_warn(kTarget, "the stale API service (pid {}) ignored TERM; sending KILL", pid);
    send_signal(pid, Signal::Kill);
    return wait_port_released(kill_grace, port);
}

std::optional<std::string> process_command_name(std::uint32_t pid) {
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX))
        return std::nullopt;
    // The kernel ends this text with a line feed, which command_name_matches trims. A process that
    // no longer exists has no such file and gives nullopt.
    return read_small_file(fs::path("/proc") / std::to_string(pid) / "comm");
}

// Compares the last path component, ignoring ASCII case: "/opt/Tool\n" matches "tool", while
// "tool2" does not. A name that is blank or ends in a separator never matches.
bool command_name_matches(std::string_view reported, std::string_view expected_name) {
    std::string text = lossy_utf8(reported);
    std::string_view name = trim_whitespace(text);
    if (name.empty())
        return false;
    if (auto cut = name.find_last_of("/\\"); cut != std::string_view::npos)
        name.remove_prefix(cut + 1);
    if (name.empty() || name.size() != expected_name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (ascii_lower(name[i]) != ascii_lower(expected_name[i]))
            return false;
    return true;
}

// A recorded number alone is not enough, because the system may have given it to another program
// since; its command name must match as well. Whatever cannot be confirmed counts as foreign and
// is therefore never signalled.
PortOwner classify_port_owner(bool port_open, std::optional<std::uint32_t> recorded_pid,
                              std::string_view expected_name) {
    if (!port_open)
        return PortOwner::free();
    if (!recorded_pid)
        return PortOwner::foreign();
    auto name = process_command_name(*recorded_pid);
    if (!name || !command_name_matches(*name, expected_name))
        return PortOwner::foreign();
    return PortOwner::ours_stale(*recorded_pid);
}

// Accepts surrounding whitespace and one leading plus sign, so "+812\n" gives 812. Zero, other
// signs and trailing text are rejected.
std::optional<std::uint32_t> parse_pid(std::string_view text) {
    text = trim_whitespace(text);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    // Ten digits are enough for the largest 32-bit value and cannot overflow the 64-bit sum.
    // 4294967296 passes this check and is refused by the range check below.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value == 0 || value > UINT32_MAX)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// A missing, unreadable or malformed file gives nullopt, which start treats as no recorded
// service.
std::optional<std::uint32_t> read_pid_file(const fs::path& path) {
    auto text = read_small_file(path);
    if (!text)
        return std::nullopt;
    return parse_pid(*text);
}

std::expected<void, std::string> write_pid_file(const fs::path& path, std::uint32_t pid) {
    std::error_code ec;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    // Still clear when the path has no parent, as nothing was created then.
    if (ec)
        return std::unexpected(ec.message());
    // The mode applies only when the file is created; an existing file is emptied and keeps its
    // permissions.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(std::string(std::strerror(errno)));
    std::string text = fmt::format("{}\n", pid);
    ssize_t n;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    // A short write sets no errno, so it is reported as EIO. A close error counts only when the
    // write itself succeeded.
    int err = n == static_cast<ssize_t>(text.size()) ? 0 : (n < 0 ? errno : EIO);
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        return std::unexpected(std::string(std::strerror(err)));
    return {};
}

// A file that is already gone is not an error, so repeated removal does no harm.
void remove_pid_file(const fs::path& path) noexcept {
    std::error_code ec;
    fs::remove(path, ec);
}

// These pairs replace inherited variables of the same name when the child is spawned. An optional
// one left out here, such as DATABASE_URL, is not cleared: the child still sees the value this
// program inherited.
std::vector<std::pair<std::string, std::string>> service_environment(
    const Options& options, const std::optional<std::string>& database_url,
    const InstanceSecrets& secrets, bool verbose, const char* inherited_path) {
    std::vector<std::pair<std::string, std::string>> env;
    env.emplace_back("API_PORT", std::to_string(options.port));
    env.emplace_back("LAN_MODE", "true");
    env.emplace_back("CORS_ORIGIN", std::string(kCorsOrigins));
    env.emplace_back("JWT_SECRET", secrets.jwt_secret);
    env.emplace_back("HMAC_KEY", secrets.hmac_key);
    if (verbose)
        env.emplace_back("LOG_LEVEL", "debug");
    if (options.app_data_dir)
        env.emplace_back("GOOGLE_TOKEN_DIR", options.app_data_dir->string());
    if (database_url)
        env.emplace_back("DATABASE_URL", *database_url);
    // A directory holding the list separator cannot be written into the list.
    if (options.postgres_bin_dir &&
        options.postgres_bin_dir->string().find(':') == std::string::npos) {
        // The cluster's programs go first so that they are found before others of the same name:
        // "/opt/pg/bin" and "/usr/bin" give "/opt/pg/bin:/usr/bin". Without an inherited PATH the
        // directory stands alone, as a trailing colon would add the current directory to the
        // search.
        std::string path = options.postgres_bin_dir->string();
        if (inherited_path) {
            path += ':';
            path += inherited_path;
        }
        env.emplace_back("PATH", std::move(path));
    }
    return env;
}

Options resolve_options(const platform::AppHandle& app) {
    Options options;
    if (auto dir = app.app_data_dir()) {
        options.pid_file = *dir / kPidFileName;
        options.app_data_dir = *dir;
    }
    // The directory is known only once the cluster's state is managed, so the cluster has to be
    // started before these options are resolved.
    if (auto pg = app.state<postgres::PostgresState>())
        options.postgres_bin_dir = pg->bin_dir();
    options.executable_dir = platform::Paths::executable_dir();
    return options;
}

std::expected<void, std::string> start(const platform::AppHandle& app,
                                       const std::optional<std::string>& database_url,
                                       const InstanceSecrets& secrets,
                                       const std::optional<fs::path>& api_log, bool verbose) {
    return start(app, resolve_options(app), database_url, secrets, api_log, verbose);
}

std::expected<void, std::string> start(const platform::AppHandle& app, const Options& options,
                                       const std::optional<std::string>& database_url,
                                       const InstanceSecrets& secrets,
                                       const std::optional<fs::path>& api_log, bool verbose) {
    // One value per type: a second start would find the first service on the port and stop it.
    auto previous = app.state<ApiProcess>();
    // For a service that has ended, running() also removes its pid file, so it has to come before
    // the file is read below.
    if (previous && previous->running())
        return std::unexpected(std::string("the API service is already running"));
    const auto port = options.port;
    std::optional<std::uint32_t> recorded;
    if (options.pid_file)
        recorded = read_pid_file(*options.pid_file);

    auto owner = classify_port_owner(is_api_port_open(port), recorded, kExecutableName);
    switch (owner.kind) {
        case PortOwner::Kind::Free:
            break;
        case PortOwner::Kind::OursStale:
            fmt::print(
                stderr,
                "[vost] stopping stale sidecar (pid {}) on port {} before a verified start\n",
                owner.pid, port);
            if (!stop_stale_sidecar(owner.pid, port, options.term_grace, options.kill_grace))
                return std::unexpected(fmt::format(
                    "A previous Brenvika API process (pid {}) did not release port {}. Restart the "
                    "computer, then open Brenvika again.",
                    owner.pid, port));
            // Removed at once so that a failure further down does not leave a stopped process on
            // record.
            if (options.pid_file)
                remove_pid_file(*options.pid_file);
            break;
        case PortOwner::Kind::Foreign:
            return std::unexpected(fmt::format(
                "Port {} is already in use by a program Brenvika did not start, so the API service "
                "cannot be started safely. Close that program or restart the computer, then open "
                "Brenvika again.",
                port));
    }

    if (!options.executable_dir)
        return std::unexpected(
            fmt::format("cannot determine executable path: {}", options.executable_dir.error()));
    if (options.executable_dir->empty())
        return std::unexpected(std::string("executable has no parent directory"));
    const fs::path executable = *options.executable_dir / kExecutableName;
    if (!examinable(executable))
        return std::unexpected(fmt::format(
            "API sidecar binary not found at {}. The API service ({}) must be built and placed "
            "beside the application's executable before packaging.",
            executable.string(), kExecutableName));

    // Comes before the log is opened and anything is spawned, so a failed check starts no process.
    // A stale service has already been stopped by this point.
    if (auto verified = verify_sidecar_integrity(executable, options.digest_list); !verified)
        return std::unexpected(verified.error());

    postgres::Command command{
        executable,
        {},
        service_environment(options, database_url, secrets, verbose, std::getenv("PATH")),
        false};

    std::optional<logging::AppendFile> out;
    int err_fd = -1;
    if (api_log) {
        auto opened = logging::AppendFile::open(*api_log);
        if (!opened) {
            fmt::print(stderr, "[vost] cannot open api log file {}: {}\n", api_log->string(),
                       opened.error());
        } else {
            // Output and errors share one open log file through a duplicate. Numbering it from 3
            // keeps it clear of the standard streams; a duplicate on 1 would be overwritten when
            // spawn places standard output there. If duplication fails, out stays empty and both
            // streams go to /dev/null.
            err_fd = ::fcntl(opened->fd(), F_DUPFD_CLOEXEC, 3);
            if (err_fd < 0)
                fmt::print(stderr, "[vost] cannot clone log file handle: {}\n",
                           std::strerror(errno));
            else
                out = std::move(*opened);
        }
    }
    auto spawned = postgres::spawn(command, out ? out->fd() : -1, err_fd);
    // The child has its own copies by now, so the parent's are closed whether or not the spawn
    // succeeded.
    if (err_fd >= 0)
        ::close(err_fd);
    out.reset();
    if (!spawned)
        return std::unexpected(fmt::format("failed to spawn API sidecar at {}: {}",
                                           executable.string(), spawned.error()));
    const pid_t child = *spawned;
    platform::log_info(kTarget, "API service started (pid {}) on port {}", child, port);

    // Failing to record the number is only reported, since the service is already running.
    if (options.pid_file) {
        if (auto written = write_pid_file(*options.pid_file, static_cast<std::uint32_t>(child));
            !written)
            fmt::print(stderr, "[vost] cannot record sidecar PID in {}: {}\n",
                       options.pid_file->string(), written.error());
    }

    // Reusing the managed object keeps one ApiProcess per application, and holders of the earlier
    // pointer see the new child.
    if (previous)
        previous->adopt(child);
    else
        app.manage(std::make_shared<ApiProcess>(options.pid_file, child));
    return {};
}

}  // namespace vost::sidecar
