#pragma once
// The local PostgreSQL cluster of offline mode: created on first launch with the credentials of
// db.conf, tuned, started on 127.0.0.1, given its database and the service's migrations, reused
// when an earlier launch left it running, and stopped at exit.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "backend/db_config.hpp"
#include "db/migrations.hpp"
#include "platform/app.hpp"

namespace vost::postgres {

inline constexpr std::uint16_t kServerPort = 8893;
// The programs ship in resource dir + kProgramDir; Linux builds point it at the
// distribution's PostgreSQL 15 programs.
#if defined(__APPLE__)
inline constexpr std::string_view kPlatformFolder = "macos";
inline constexpr std::string_view kLibraryPathVariables[] = {"DYLD_LIBRARY_PATH",
                                                             "DYLD_FALLBACK_LIBRARY_PATH"};
#else
inline constexpr std::string_view kPlatformFolder = "linux";
inline constexpr std::string_view kLibraryPathVariables[] = {"LD_LIBRARY_PATH"};
#endif
// Managed state once the cluster runs. Releasing it stops the server.
class PostgresState {
  public:
    PostgresState(std::filesystem::path pg_ctl, std::filesystem::path data_dir,
                  std::filesystem::path lib_dir, std::filesystem::path bin_dir);
    PostgresState(const PostgresState&) = delete;
    PostgresState& operator=(const PostgresState&) = delete;
    ~PostgresState();

    // pg_ctl stop -m fast, waited for; its result is ignored, so a second stop is harmless.
    void stop() const noexcept;

    const std::filesystem::path& pg_ctl() const { return pg_ctl_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    const std::filesystem::path& lib_dir() const { return lib_dir_; }
    const std::filesystem::path& bin_dir() const { return bin_dir_; }

  private:
    std::filesystem::path pg_ctl_, data_dir_, lib_dir_, bin_dir_;
};

// Whether 127.0.0.1:`port` accepts a TCP connection within `timeout` (closed at once).
bool is_postgres_responding(std::uint16_t port,
                            std::chrono::milliseconds timeout = std::chrono::milliseconds(400));

// Everything a start depends on, resolved from the application handle by `manager::start(app)`.
struct ClusterOptions {
    std::filesystem::path resource_dir;
    std::filesystem::path app_data_dir;
    std::optional<std::filesystem::path> log_path;  // postgres.log; notes are skipped without it
    std::optional<std::string> database_url;        // DATABASE_URL as db_config reads it
    std::uint16_t server_port = kServerPort;        // where the server listens (tests move it)
    // What makes a new cluster's schema (tests give their own).
    std::span<const brenvika::db::Migration> migrations = brenvika::db::builtin_migrations();
};

// The files of one cluster.
struct ClusterPaths {
    std::filesystem::path bin_dir, lib_dir, data_dir, bootstrap_dir, pwfile, db_conf;
    std::filesystem::path pg_version, postgresql_conf, postmaster_pid;

    static ClusterPaths from(const ClusterOptions& options);
    std::filesystem::path tool(std::string_view name) const { return bin_dir / name; }
};

namespace manager {

// Starts (creating on first launch) or reuses the cluster and returns the configuration its
// clients use; PostgresState is then in the managed state.
std::expected<DbConfig, std::string> start(const platform::AppHandle& app);
std::expected<DbConfig, std::string> start(const platform::AppHandle& app,
                                           const ClusterOptions& options);

}  // namespace manager

// The pieces of a start, open for tests.

// The block appended to postgresql.conf of a new cluster.
std::string tuning_block();
// The two pinned blocks, each starting with its marker line.
inline constexpr std::string_view kLoopbackMarker = "# Brenvika: loopback-only binding";
inline constexpr std::string_view kTimezoneMarker = "# Brenvika: UTC session timezone";
std::string loopback_block();
std::string timezone_block();
// Appends a line feed and `block` to `conf` unless `marker` occurs in it. An unreadable file is
// left alone; a failed append is noted in the log.
void pin_setting(const std::filesystem::path& conf, std::string_view marker, std::string_view block,
                 std::string_view setting, const std::optional<std::filesystem::path>& log_path);
// The last line of a program's error output, or "(no output)".
std::string last_line(std::string_view output);
// The text shown when the cluster exists but db.conf is gone.
std::string missing_password_file_error(std::string_view db_conf_display,
                                        const std::filesystem::path& data_dir);
// Whether a lock file (postmaster.pid, or a socket's lock file) belongs to a server that still
// runs: the process it names is a live PostgreSQL server, or processes are still attached to
// the shared memory it records. A missing or stale file (the process is gone, or its number now
// belongs to another program) is not.
bool cluster_lock_in_use(const std::filesystem::path& lock_file);

}  // namespace vost::postgres
