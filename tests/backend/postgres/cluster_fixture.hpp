#pragma once
// A scratch installation for one real cluster: a resource folder whose PostgreSQL programs are
// small wrappers (they record their arguments and the `ps` listing while they run, then exec the
// real program), an application data directory, a free port and a one-migration schema.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/db_config.hpp"
#include "backend/postgres/manager.hpp"
#include "backend/postgres/process.hpp"
#include "platform/app.hpp"
#include "support/eventually.hpp"
#include "support/files.hpp"
#include "support/net.hpp"
#include "support/recording_frontend.hpp"

namespace vost::testing {

namespace pgfs = std::filesystem;

inline void write_file(const pgfs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A plain TCP listener on 127.0.0.1 that never speaks PostgreSQL.
class PortSquatter {
  public:
    explicit PortSquatter(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::listen(fd_, 16) == 0;
    }
    ~PortSquatter() { close(); }
    bool ok() const { return ok_; }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    bool ok_ = false;
};

class TestCluster {
  public:
    enum class Programs { Recorded, Direct };

    // `real_bin`: the directory of the real PostgreSQL programs. Recorded programs are wrappers
    // that log their arguments; Direct ones are the real programs (for timing).
    // `schema`: the SQL of the one migration a new cluster gets.
    TestCluster(const pgfs::path& under, const pgfs::path& real_bin, const pgfs::path& schema,
                Programs programs = Programs::Recorded)
        : port(free_port()) {
        std::string pattern = (under / "cluster-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        resources = root / "resources";
        app_data = root / "app-data";
        pgfs::path bin = resources / "pgsql" / postgres::kPlatformFolder / "bin";
        if (programs == Programs::Direct) {
            pgfs::create_directories(bin.parent_path());
            pgfs::create_directory_symlink(real_bin, bin);
        }
        pgfs::create_directories(bin);
        for (const char* name : {"initdb", "pg_ctl", "createdb"}) {
            if (programs == Programs::Direct)
                break;
            pgfs::path wrapper = bin / name;
            write_file(wrapper,
                       "#!/bin/sh\n"
                       "here=$(dirname \"$0\")\n"
                       "printf '%s\\n' \"$(basename \"$0\") $*\" >> \"$here/../calls.log\"\n"
                       "ps -eo args >> \"$here/../ps.log\"\n"
                       "for a in \"$@\"; do case \"$a\" in *pgpwfile.tmp) "
                       "stat -c '%a %s' \"$a\" >> \"$here/../pwfile.log\";; esac; done\n"
                       "exec '" +
                           (real_bin / name).string() + "' \"$@\"\n");
            pgfs::permissions(wrapper, pgfs::perms::owner_all);
        }
        use_schema(schema);
    }

    ~TestCluster() {
        apps.clear();
        // A test that failed half-way may leave a server behind.
        auto pid_file = app_data / "pgdata" / "postmaster.pid";
        if (postgres::cluster_lock_in_use(pid_file)) {
            (void)postgres::run(
                {real_pg_ctl(), {"stop", "-D", (app_data / "pgdata").string(), "-m", "immediate"}});
        }
        std::error_code ec;
        pgfs::remove_all(root, ec);
    }

    void use_schema(const pgfs::path& schema) {
        schema_sql = read_file(schema);
        migration.sql = schema_sql;
    }

    postgres::ClusterOptions options() const {
        postgres::ClusterOptions o;
        o.resource_dir = resources;
        o.app_data_dir = app_data;
        o.log_path = log_path();
        o.server_port = port;
        o.migrations = {&migration, 1};
        return o;
    }

    platform::AppHandle& new_app() {
        apps.push_back(std::make_unique<platform::AppHandle>(
            platform::AppHandle::create(test_app_config(), std::make_shared<RecordingFrontend>())));
        return *apps.back();
    }

    std::expected<DbConfig, std::string> start(platform::AppHandle& app) {
        pgfs::create_directories(log_path().parent_path());
        return postgres::manager::start(app, options());
    }

    // Writes db.conf as a previous installation left it.
    void write_db_conf(const DbConfig& config) const {
        pgfs::create_directories(app_data);
        write_file(app_data / "db.conf", db_config::render_file(config));
    }

    pgfs::path log_path() const { return app_data / "logs" / "postgres.log"; }
    pgfs::path data_dir() const { return app_data / "pgdata"; }
    pgfs::path postmaster_pid() const { return data_dir() / "postmaster.pid"; }
    pgfs::path postgresql_conf() const { return data_dir() / "postgresql.conf"; }

    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        std::istringstream in(
            read_file(resources / "pgsql" / postgres::kPlatformFolder / "calls.log"));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // Mode and size of the temporary password file, as initdb found it.
    std::string pwfile_seen() const {
        return read_file(resources / "pgsql" / postgres::kPlatformFolder / "pwfile.log");
    }
    std::string ps_snapshots() const {
        return read_file(resources / "pgsql" / postgres::kPlatformFolder / "ps.log");
    }

    // One value of a query, through psql with the configuration's password.
    std::string query(const DbConfig& config, const std::string& sql) const {
        postgres::Command command{real_psql(),
                                  {"-X", "-A", "-t", "-U", config.user, "-h", "127.0.0.1", "-p",
                                   std::to_string(config.port), "-d", config.name, "-c", sql},
                                  {{"PGPASSWORD", config.password}},
                                  true};
        auto run = postgres::run(command);
        if (!run)
            return "<psql failed to launch>";
        if (!run->success())
            return "<psql failed: " + run->err + ">";
        std::string out = run->out;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    // The server's pid from its lock file (0 when none).
    pid_t server_pid() const {
        std::istringstream in(read_file(postmaster_pid()));
        long pid = 0;
        in >> pid;
        return static_cast<pid_t>(pid);
    }

    static pgfs::path& real_bin_dir() {
        static pgfs::path dir;
        return dir;
    }
    static pgfs::path real_pg_ctl() { return real_bin_dir() / "pg_ctl"; }
    static pgfs::path real_psql() { return real_bin_dir() / "psql"; }

    pgfs::path root, resources, app_data;
    std::uint16_t port;
    std::string schema_sql;
    brenvika::db::Migration migration{1, "001_fixture", {}};
    std::vector<std::unique_ptr<platform::AppHandle>> apps;
};

}  // namespace vost::testing
