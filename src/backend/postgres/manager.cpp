#include "backend/postgres/manager.hpp"

#include "platform/files.hpp"
#include "platform/net.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

#include "backend/postgres/process.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"
#include "shell/logging.hpp"

namespace vost::postgres {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "postgres";

void note(const std::optional<fs::path>& log_path, std::string_view text) {
    if (log_path)
        logging::append_to_file(*log_path, text);
}

// Whether the path can be examined (a dangling link cannot).
bool examinable(const fs::path& path) {
    std::error_code ec;
    auto st = fs::status(path, ec);
    return !ec && fs::exists(st);
}

std::expected<std::string, std::string> read_text(const fs::path& path) {
    return platform::read_file(path);
}

std::string setting(std::string_view key, std::string_view value) {
    return fmt::format("{:<34}= {}\n", key, value);
}

Command tool_command(const ClusterPaths& paths, std::string_view name,
                     std::vector<std::string> args, const std::string* password, bool capture) {
    Command command{paths.tool(name), std::move(args), {}, capture};
    for (auto variable : kLibraryPathVariables)
        command.env.emplace_back(std::string(variable), paths.lib_dir.string());
    if (password)
        command.env.emplace_back("PGPASSWORD", *password);
    return command;
}

// The captured output of a program, as postgres.log keeps it.
std::string output_section(std::string_view title, const Finished& run, bool newline_after_stdout) {
    return fmt::format("=== {} stdout ===\n{}{}=== {} stderr ===\n{}\n", title, run.out,
                       newline_after_stdout ? "\n" : "", title, run.err);
}

std::expected<void, std::string> pg_ctl_start(const ClusterPaths& paths,
                                              const ClusterOptions& options) {
    pin_setting(paths.postgresql_conf, kLoopbackMarker, loopback_block(), "listen_addresses",
                options.log_path);
    pin_setting(paths.postgresql_conf, kTimezoneMarker, timezone_block(), "timezone",
                options.log_path);

    // The socket directory is the data directory ("." after the server's chdir there): the
    // distribution's default one is not writable by ordinary users.
    auto command =
        tool_command(paths, "pg_ctl",
                     {"start", "-D", paths.data_dir.string(), "-o",
                      fmt::format("-p {} -h 127.0.0.1 -k .", options.server_port), "-l",
                      options.log_path ? options.log_path->string() : std::string("/dev/null"),
                      "-w", "-t", "30"},
                     nullptr, false);
    auto run = postgres::run(command);
    if (!run)
        return std::unexpected(
            fmt::format("pg_ctl start failed to launch: {}", run.error().message));
    if (!run->success())
        return std::unexpected(
            fmt::format("PostgreSQL failed to start (pg_ctl exit: {}). Check that port {} is free.",
                        run->status_text(), options.server_port));
    return {};
}

void pg_ctl_stop(const ClusterPaths& paths) {
    (void)run(tool_command(paths, "pg_ctl", {"stop", "-D", paths.data_dir.string(), "-m", "fast"},
                           nullptr, false));
}

// Removes the password file on every way out of the initdb step.
struct RemoveOnExit {
    fs::path path;
    ~RemoveOnExit() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

std::expected<void, std::string> write_pwfile(const fs::path& path, const std::string& password) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(std::string(std::strerror(errno)));
    int err = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    std::string_view rest = password;
    while (err == 0 && !rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            err = n < 0 ? errno : EIO;
        else
            rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        return std::unexpected(std::string(std::strerror(err)));
    return {};
}

// The steps after initdb. A failure among them leaves a cluster that later launches would take
// for a finished one (they only start an existing cluster), so the caller discards it.
std::expected<void, std::string> finish_new_cluster(const ClusterPaths& paths,
                                                    const ClusterOptions& options,
                                                    const DbConfig& config) {
    {
        auto conf = logging::AppendFile::open(paths.postgresql_conf);
        if (!conf)
            return std::unexpected(
                fmt::format("cannot write postgresql.conf tuning: {}", conf.error()));
        std::string block = tuning_block();
        if (::write(conf->fd(), block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            return std::unexpected(
                fmt::format("cannot write postgresql.conf tuning: {}", std::strerror(errno)));
    }

    if (auto started = pg_ctl_start(paths, options); !started)
        return started;

    const std::string port = std::to_string(config.port);
    auto createdb = run(tool_command(
        paths, "createdb", {"-U", config.user, "-h", "127.0.0.1", "-p", port, config.name},
        &config.password, true));
    if (!createdb)
        return std::unexpected(
            fmt::format("createdb failed to launch: {}", createdb.error().message));
    note(options.log_path, output_section("createdb", *createdb, false));
    if (!createdb->success())
        return std::unexpected(
            fmt::format("createdb exited with status {}. postgres.log has details.\nSummary: {}",
                        createdb->status_text(), last_line(createdb->err)));

    auto migrated = brenvika::db::migrate(config.to_dsn(), options.migrations);
    if (!migrated)
        return std::unexpected(
            fmt::format("The database schema could not be made: {}", migrated.error()));
    note(options.log_path,
         fmt::format("[vost-pg] Applied migrations: {}\n", fmt::join(*migrated, ", ")));
    return {};
}

std::expected<void, std::string> create_cluster(const ClusterPaths& paths,
                                                const ClusterOptions& options,
                                                const DbConfig& config) {
    std::error_code ec;
    fs::create_directories(paths.bootstrap_dir, ec);
    if (ec)
        return std::unexpected(fmt::format("cannot create bootstrap dir: {}", ec.message()));

    std::expected<Finished, RunError> initdb;
    {
        RemoveOnExit pwfile_guard{paths.pwfile};
        if (auto written = write_pwfile(paths.pwfile, config.password); !written)
            return std::unexpected(fmt::format("cannot write pgpwfile: {}", written.error()));
        platform::log_info(kTarget, "creating the database cluster in {}", paths.data_dir.string());
        initdb = run(tool_command(
            paths, "initdb",
            {"-D", paths.data_dir.string(), "-U", config.user, "--pwfile", paths.pwfile.string(),
             "--auth", "scram-sha-256", "--encoding", "UTF8", "--locale", "C.UTF-8"},
            nullptr, true));
    }
    if (!initdb) {
        if (initdb.error().stage == RunError::Stage::Launch)
            return std::unexpected(
                fmt::format("initdb failed to launch: {}", initdb.error().message));
        return std::unexpected(fmt::format("initdb wait failed: {}", initdb.error().message));
    }
    note(options.log_path, output_section("initdb", *initdb, true));
    if (!initdb->success())
        return std::unexpected(
            fmt::format("initdb exited with status {}. postgres.log has details.\nSummary: {}",
                        initdb->status_text(), last_line(initdb->err)));

    auto finished = finish_new_cluster(paths, options, config);
    if (finished)
        return {};

    // Nothing of value is in a cluster made moments ago; removing it lets the next launch
    // make it again with the password of db.conf.
    pg_ctl_stop(paths);
    fs::remove_all(paths.data_dir, ec);
    if (ec) {
        note(options.log_path,
             fmt::format("[vost-pg] Could not remove the unfinished cluster {}: {}\n",
                         paths.data_dir.string(), ec.message()));
        return std::unexpected(
            fmt::format("{}\nThe unfinished cluster at {} could not be removed: {}",
                        finished.error(), paths.data_dir.string(), ec.message()));
    }
    note(options.log_path,
         "[vost-pg] Unfinished new cluster removed; the next launch creates it again.\n");
    return finished;
}

// The lock files of a server that no longer runs: postmaster.pid, and the socket locks beside
// the sockets in the data directory, which name the same dead process and would stop the next
// server just the same.
void remove_stale_locks(const ClusterPaths& paths) {
    std::error_code ec;
    if (fs::remove(paths.postmaster_pid, ec))
        platform::log_info(kTarget, "removed the stale lock file {}",
                           paths.postmaster_pid.string());
    for (auto it = fs::directory_iterator(paths.data_dir, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(".s.PGSQL.") && name.ends_with(".lock") &&
            !cluster_lock_in_use(it->path())) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

}  // namespace

PostgresState::PostgresState(fs::path pg_ctl, fs::path data_dir, fs::path lib_dir, fs::path bin_dir)
    : pg_ctl_(std::move(pg_ctl)),
      data_dir_(std::move(data_dir)),
      lib_dir_(std::move(lib_dir)),
      bin_dir_(std::move(bin_dir)) {}

PostgresState::~PostgresState() {
    stop();
}

void PostgresState::stop() const noexcept {
    try {
        Command command{pg_ctl_, {"stop", "-D", data_dir_.string(), "-m", "fast"}, {}, false};
        for (auto variable : kLibraryPathVariables)
            command.env.emplace_back(std::string(variable), lib_dir_.string());
        (void)run(command);
    } catch (...) {
        // Stopping is best effort at exit.
    }
}

bool is_postgres_responding(std::uint16_t port, std::chrono::milliseconds timeout) {
    return platform::loopback_port_accepts(port, timeout);
}

ClusterPaths ClusterPaths::from(const ClusterOptions& options) {
    ClusterPaths p;
    fs::path platform_dir = options.resource_dir / "pgsql" / kPlatformFolder;
    p.bin_dir = platform_dir / "bin";
    p.lib_dir = platform_dir / "lib";
    p.data_dir = options.app_data_dir / "pgdata";
    p.bootstrap_dir = p.data_dir.parent_path() / "bootstrap";
    p.pwfile = p.bootstrap_dir / "pgpwfile.tmp";
    p.db_conf = options.app_data_dir / db_config::kFileName;
    p.pg_version = p.data_dir / "PG_VERSION";
    p.postgresql_conf = p.data_dir / "postgresql.conf";
    p.postmaster_pid = p.data_dir / "postmaster.pid";
    return p;
}

std::string tuning_block() {
    std::string b = "\n";
    b += "# ── Vost desktop tuning (appended by manager on first launch) ──\n";
    b += "# Silence periodic checkpoint log spam. \"checkpoint starting: time\" is\n";
    b += "# a normal PostgreSQL LOG message but alarms users reading postgres.log.\n";
    b += setting("log_checkpoints", "off");
    b += setting("log_min_messages", "warning");
    b += setting("log_min_error_statement", "error");
    b += "\n";
    b += "# Extend checkpoint interval and cap WAL for light desktop workloads.\n";
    b += setting("checkpoint_timeout", "30min");
    b += setting("checkpoint_completion_target", "0.9");
    b += setting("max_wal_size", "256MB");
    b += setting("min_wal_size", "80MB");
    b += "\n";
    b += "# Disable JIT. At desktop data volumes the LLVM compile cost on the FIRST\n";
    b += "# complex query dwarfs any runtime saving — it makes the very first insert\n";
    b += "# feel slow while every later one is fast. Off = consistently snappy.\n";
    b += setting("jit", "off");
    b += "\n";
    b += "# TCP keepalives — prevent silent connection drops when idle.\n";
    b += setting("tcp_keepalives_idle", "60");
    b += setting("tcp_keepalives_interval", "10");
    b += setting("tcp_keepalives_count", "5");
    b += "\n";
    b += "# Disable connection-level logging (no \"connection received\" noise).\n";
    b += setting("log_connections", "off");
    b += setting("log_disconnections", "off");
    return b;
}

std::string loopback_block() {
    std::string b = std::string(kLoopbackMarker) + "\n";
    b += "# This cluster's password is stored (base64, not encrypted) in db.conf, one\n";
    b += "# directory up, so the operator can recover it over a remote session and run\n";
    b += "# psql. That trade-off is only safe while PostgreSQL is reachable from this\n";
    b += "# machine and nowhere else. Widening listen_addresses (to '*' or a LAN address)\n";
    b += "# publishes a database whose password sits in a recoverable file next to it.\n";
    b += "# If another machine needs this data, use the application's LAN client mode,\n";
    b += "# which goes through the authenticated API rather than through PostgreSQL.\n";
    b += setting("listen_addresses", "'127.0.0.1'");
    return b;
}

std::string timezone_block() {
    std::string b = std::string(kTimezoneMarker) + "\n";
    b += "# Pinned so `DATE(timestamptz_column)` in report queries buckets \"which\n";
    b += "# calendar day\" the same way this cluster's Postgres session resolves it as\n";
    b += "# the online deployment's (a plain postgres:16-alpine container, UTC by\n";
    b += "# default) -- initdb otherwise inherits this machine's local timezone, and a\n";
    b += "# report written assuming UTC then silently misbuckets \"today\".\n";
    b += setting("timezone", "'UTC'");
    return b;
}

void pin_setting(const fs::path& conf, std::string_view marker, std::string_view block,
                 std::string_view setting_name, const std::optional<fs::path>& log_path) {
    auto text = read_text(conf);
    if (!text)
        return;
    if (text->find(marker) != std::string::npos)
        return;
    auto warn = [&](std::string_view error) {
        note(log_path, fmt::format("[brenvika-pg] WARNING: could not pin {} in {}: {}.\n",
                                   setting_name, conf.string(), error));
    };
    int fd = ::open(conf.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return warn(std::strerror(errno));
    std::string addition = "\n" + std::string(block);
    ssize_t n = ::write(fd, addition.data(), addition.size());
    int err = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(addition.size()))
        warn(n < 0 ? std::strerror(err) : "short write");
}

std::string last_line(std::string_view output) {
    if (output.ends_with('\n'))
        output.remove_suffix(1);
    if (output.empty())
        return "(no output)";
    auto nl = output.rfind('\n');
    std::string_view line = nl == std::string_view::npos ? output : output.substr(nl + 1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return std::string(line);
}

std::string missing_password_file_error(std::string_view db_conf_display,
                                        const fs::path& data_dir) {
    const std::string data = data_dir.string();
    return fmt::format(
        "The database password file is missing but the database itself is still here.\n"
        "\n"
        "Missing: {}\n"
        "Cluster: {}\n"
        "\n"
        "That password exists nowhere else by design (it is unique to this installation), so it "
        "cannot be recreated. To recover, either:\n"
        "1. restore db.conf from a backup of the app data folder; or\n"
        "2. reset the password with the bundled PostgreSQL: set the `host` line in "
        "{}/pg_hba.conf to `trust`, start the server, run `ALTER USER vost PASSWORD '<new>';`, "
        "restore the `scram-sha-256` setting, then write the new password into db.conf.\n"
        "\n"
        "Deleting {} would also let the app start, but destroys all data.",
        db_conf_display, data, data, data);
}

bool cluster_lock_in_use(const fs::path& lock_file) {
    auto text = read_text(lock_file);
    if (!text)
        return false;
    std::vector<std::string_view> lines;
    for (std::string_view rest = *text; !rest.empty();) {
        auto nl = rest.find('\n');
        lines.push_back(rest.substr(0, nl));
        if (nl == std::string_view::npos)
            break;
        rest.remove_prefix(nl + 1);
    }
    auto number = [](std::string_view s) -> std::optional<long> {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
            s.remove_suffix(1);
        if (s.empty() || s.size() > 12)
            return std::nullopt;
        long v = 0;
        for (char c : s) {
            if (c < '0' || c > '9')
                return std::nullopt;
            v = v * 10 + (c - '0');
        }
        return v;
    };

    // Processes of a killed server may still be attached to its shared memory (the lock file's
    // seventh line: key, then id); a new server beside them would corrupt the cluster.
    if (lines.size() >= 7) {
        std::string_view shm = lines[6];
        while (!shm.empty() && shm.front() == ' ')
            shm.remove_prefix(1);
        auto gap = shm.find_first_of(" \t");
        if (gap != std::string_view::npos) {
            if (auto id = number(shm.substr(gap)); id && *id >= 0) {
                struct shmid_ds info {};
                if (::shmctl(static_cast<int>(*id), IPC_STAT, &info) == 0 && info.shm_nattch > 0)
                    return true;
            }
        }
    }

    auto pid = lines.empty() ? std::nullopt : number(lines[0]);
    if (!pid || *pid <= 0 || *pid > std::numeric_limits<pid_t>::max())
        return false;
    // /proc/<pid>/stat: "<pid> (<command>) <state> ..."; a zombie is as good as gone, and a
    // number that now belongs to another program (after a restart of the computer) is stale.
    auto stat = read_text(fs::path("/proc") / std::to_string(*pid) / "stat");
    if (!stat) {
        // Without /proc a live process keeps its lock file.
        return ::kill(static_cast<pid_t>(*pid), 0) == 0 || errno == EPERM;
    }
    auto open = stat->find('(');
    auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    std::string_view command(stat->data() + open + 1, close - open - 1);
    char state = close + 2 < stat->size() ? (*stat)[close + 2] : '?';
    return command == "postgres" && state != 'Z' && state != 'X';
}

namespace manager {

std::expected<DbConfig, std::string> start(const platform::AppHandle& app) {
    auto resource_dir = platform::Paths::resource_dir();
    if (!resource_dir)
        return std::unexpected(
            fmt::format("cannot resolve resource dir: {}", resource_dir.error()));
    auto app_data_dir = app.app_data_dir();
    if (!app_data_dir)
        return std::unexpected(
            fmt::format("cannot resolve app data dir: {}", app_data_dir.error()));
    ClusterOptions options;
    options.resource_dir = *resource_dir;
    options.app_data_dir = *app_data_dir;
    if (auto log = logging::postgres_log_path(app))
        options.log_path = *log;
    options.database_url = db_config::database_url_from_env();
    return start(app, options);
}

std::expected<DbConfig, std::string> start(const platform::AppHandle& app,
                                           const ClusterOptions& options) {
    const ClusterPaths paths = ClusterPaths::from(options);
    const auto& log = options.log_path;

    if (!examinable(paths.bin_dir))
        return std::unexpected(fmt::format(
            "Bundled PostgreSQL not found at {}. The application's resources must include the "
            "PostgreSQL programs for this platform (pgsql/{}/bin with initdb, pg_ctl and "
            "createdb); add them before packaging.",
            paths.bin_dir.string(), kPlatformFolder));

    std::error_code ec;
    fs::create_directories(paths.data_dir, ec);
    if (!ec && !fs::is_directory(paths.data_dir, ec) && !ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    if (ec)
        return std::unexpected(fmt::format("cannot create pgdata dir: {}", ec.message()));

    const bool cluster_exists = examinable(paths.pg_version);
    auto loaded = db_config::load_from(options.database_url, paths.db_conf);
    if (!loaded)
        return std::unexpected(loaded.error());

    DbConfig config;
    bool reuse_or_started = false;
    if (*loaded) {
        config = std::move(**loaded);
        if (config.legacy_shared_password)
            note(log,
                 "[brenvika-pg] NOTE: db.conf has no `pw_source=random` marker, so this "
                 "cluster still uses the pre-rotation shared password. It keeps working as-is; "
                 "rotate manually (ALTER USER + edit db.conf) if this machine is reachable by "
                 "anyone else.\n");
        if (cluster_exists) {
            const bool from_env = options.database_url && !options.database_url->empty();
            if (is_postgres_responding(config.port)) {
                // Credentials go only to our own server: a program squatting on the port would
                // receive them, and nothing would work behind it.
                if (!from_env && !cluster_lock_in_use(paths.postmaster_pid))
                    return std::unexpected(fmt::format(
                        "Port {} is already in use by a program Brenvika did not start, so "
                        "PostgreSQL cannot be started safely. Close that program or restart the "
                        "computer, then open Brenvika again.",
                        config.port));
                note(log, "[vost-pg] Port already live — reusing stale instance.\n");
                platform::log_info(kTarget, "reusing the server already running on port {}",
                                   config.port);
            } else {
                if (!cluster_lock_in_use(paths.postmaster_pid))
                    remove_stale_locks(paths);
                if (auto started = pg_ctl_start(paths, options); !started)
                    return std::unexpected(started.error());
            }
            reuse_or_started = true;
        }
    } else {
        if (cluster_exists)
            return std::unexpected(
                missing_password_file_error(paths.db_conf.string(), paths.data_dir));
        config = db_config::new_config(options.server_port);
        if (auto written = db_config::write_file(paths.db_conf, config); !written)
            return std::unexpected(written.error());
    }

    if (!reuse_or_started) {
        if (auto created = create_cluster(paths, options, config); !created)
            return std::unexpected(created.error());
    }

    platform::log_info(kTarget, "PostgreSQL ready on port {}", config.port);
    // One value per type: a second start in the same application keeps the first state, whose
    // release would otherwise stop the server this start just found or started.
    if (!app.state<PostgresState>())
        app.manage(std::make_shared<PostgresState>(paths.tool("pg_ctl"), paths.data_dir,
                                                   paths.lib_dir, paths.bin_dir));
    return config;
}

}  // namespace manager
}  // namespace vost::postgres
