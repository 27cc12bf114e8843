#pragma once
// The API service process of offline mode: port 8894 made free (a copy an earlier launch left
// behind is stopped, a program we did not start is never touched), the executable checked,
// started with its environment and its output appended to "api.log", its process id recorded in
// "api-sidecar.pid", and killed at exit.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/integrity/sidecar_integrity.hpp"
#include "platform/app.hpp"
#include "shell/instance_secret.hpp"

namespace vost::sidecar {

inline constexpr std::uint16_t kApiPort = 8894;
inline constexpr std::string_view kExecutableName = "brenvika-api";
inline constexpr std::string_view kPidFileName = "api-sidecar.pid";
// The origins under which the window serves the interface, custom scheme first.
inline constexpr std::string_view kCorsOrigins =
    "vost://localhost,http://vost.localhost,https://vost.localhost";

// Who holds the API port before a start.
struct PortOwner {
    enum class Kind { Free, OursStale, Foreign };
    Kind kind = Kind::Free;
    std::uint32_t pid = 0;  // OursStale only: the recorded process

    static PortOwner free() { return {Kind::Free, 0}; }
    static PortOwner ours_stale(std::uint32_t pid) { return {Kind::OursStale, pid}; }
    static PortOwner foreign() { return {Kind::Foreign, 0}; }
    bool operator==(const PortOwner&) const = default;
};

// Managed state while the service runs. Releasing it stops the service.
class ApiProcess {
  public:
    ApiProcess(std::optional<std::filesystem::path> pid_file, pid_t child);
    ApiProcess(const ApiProcess&) = delete;
    ApiProcess& operator=(const ApiProcess&) = delete;
    ~ApiProcess();

    // Kills the child (SIGKILL), waits for it and removes the pid file. Nothing to do the
    // second time.
    void stop() noexcept;

    // The child's process id, or nothing once stopped.
    std::optional<pid_t> pid() const;
    // Whether the child still runs; one that ended is reaped and its pid file removed.
    bool running() noexcept;
    // Takes a new child after the last one ended.
    void adopt(pid_t child);
    const std::optional<std::filesystem::path>& pid_file() const { return pid_file_; }

  private:
    std::optional<std::filesystem::path> pid_file_;
    mutable std::mutex mutex_;
    std::optional<pid_t> child_;
};

// Everything a start depends on; `start(app, …)` resolves them from the application handle.
struct Options {
    // Where the executable is looked for; an error text when it could not be resolved.
    std::expected<std::filesystem::path, std::string> executable_dir =
        std::unexpected(std::string("unknown"));
    std::optional<std::filesystem::path> pid_file;
    std::optional<std::filesystem::path> app_data_dir;      // GOOGLE_TOKEN_DIR
    std::optional<std::filesystem::path> postgres_bin_dir;  // leads PATH
    std::uint16_t port = kApiPort;                          // tests move it
    std::string digest_list = std::string(build_time_digests());
    std::chrono::milliseconds term_grace{3000};
    std::chrono::milliseconds kill_grace{2000};
};

// Starts the service; on success ApiProcess is in the managed state. A second start while the
// first service runs fails with "the API service is already running".
std::expected<void, std::string> start(const platform::AppHandle& app,
                                       const std::optional<std::string>& database_url,
                                       const InstanceSecrets& secrets,
                                       const std::optional<std::filesystem::path>& api_log,
                                       bool verbose);
std::expected<void, std::string> start(const platform::AppHandle& app, const Options& options,
                                       const std::optional<std::string>& database_url,
                                       const InstanceSecrets& secrets,
                                       const std::optional<std::filesystem::path>& api_log,
                                       bool verbose);
// The options `start(app, …)` uses.
Options resolve_options(const platform::AppHandle& app);

// The pieces of a start, open for tests.

// Free when the port does not answer; OursStale when `recorded_pid` names a running process
// whose command name is `expected_name`; Foreign otherwise.
PortOwner classify_port_owner(bool port_open, std::optional<std::uint32_t> recorded_pid,
                              std::string_view expected_name);
// Whether a command name as the system reports it (a bare name or a path) is `expected_name`:
// its last path component, ASCII letter case ignored.
bool command_name_matches(std::string_view reported, std::string_view expected_name);
// The command name of a running process (/proc/<pid>/comm), or nothing.
std::optional<std::string> process_command_name(std::uint32_t pid);

// TERM, up to `term_grace` for the port to be released, then KILL and up to `kill_grace`.
bool stop_stale_sidecar(std::uint32_t pid, std::uint16_t port = kApiPort,
                        std::chrono::milliseconds term_grace = std::chrono::milliseconds(3000),
                        std::chrono::milliseconds kill_grace = std::chrono::milliseconds(2000));
// Whether the port stops accepting connections within `limit` (checked every 100 ms).
bool wait_port_released(std::chrono::milliseconds limit, std::uint16_t port = kApiPort);
// Whether 127.0.0.1:`port` accepts a TCP connection within `timeout` (closed at once).
bool port_accepts(std::uint16_t port, std::chrono::milliseconds timeout);
// The same with 400 ms.
bool is_api_port_open(std::uint16_t port = kApiPort);

enum class Signal { Term, Kill };
// Sends the signal; the outcome is ignored.
void send_signal(std::uint32_t pid, Signal signal);

// A decimal process id (white space trimmed, an optional "+"); nothing for a missing or
// unreadable file, text that does not parse, and 0.
std::optional<std::uint32_t> read_pid_file(const std::filesystem::path& path);
std::optional<std::uint32_t> parse_pid(std::string_view text);
// "<pid>\n" as the whole file, its directory created when missing. Error: the system error text.
std::expected<void, std::string> write_pid_file(const std::filesystem::path& path,
                                                std::uint32_t pid);
void remove_pid_file(const std::filesystem::path& path) noexcept;

// The variables set on top of the inherited environment, in order.
std::vector<std::pair<std::string, std::string>> service_environment(
    const Options& options, const std::optional<std::string>& database_url,
    const InstanceSecrets& secrets, bool verbose, const char* inherited_path);

}  // namespace vost::sidecar
