#pragma once
// A throwaway PostgreSQL cluster for tests, run by the unprivileged user vosttest (PostgreSQL
// refuses root) through scripts/test-backend, its schema made by `api_exe migrate`. Stopped and
// deleted on destruction.
//
// Needs VOST_TEST_DATA (defined for every test by vost_test) to find the repository.

#include <stdlib.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "support/child_process.hpp"

namespace vost::testing {

inline std::string repository_dir() {
    return std::filesystem::weakly_canonical(std::filesystem::path(VOST_TEST_DATA) / ".." / "..")
        .string();
}

class PgCluster {
  public:
    // `port` must be free; the cluster lives in a new directory under /tmp. `api_exe`: the built
    // brenvika-api, whose migrations make the schema.
    static std::expected<std::unique_ptr<PgCluster>, std::string> start(
        int port, const std::string& api_exe) {
        char dir_template[] = "/tmp/vost-pg-XXXXXX";
        if (mkdtemp(dir_template) == nullptr)
            return std::unexpected("mkdtemp failed");
        std::unique_ptr<PgCluster> cluster(new PgCluster(dir_template, port));
        auto run =
            run_capture({script(), "pg-start", cluster->dir_, std::to_string(port), api_exe});
        if (!run)
            return std::unexpected(run.error());
        if (run->exit_code != 0)
            return std::unexpected("test-backend pg-start failed:\n" + run->output);
        const auto at = run->output.find("DATABASE_URL=");
        if (at == std::string::npos)
            return std::unexpected("no DATABASE_URL in:\n" + run->output);
        const auto end = run->output.find('\n', at);
        cluster->dsn_ = run->output.substr(at + 13, end == std::string::npos ? end : end - at - 13);
        return cluster;
    }

    ~PgCluster() {
        (void)run_capture({script(), "pg-stop", dir_});
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    const std::string& dsn() const { return dsn_; }
    const std::string& dir() const { return dir_; }
    int port() const { return port_; }

    static std::string script() { return repository_dir() + "/scripts/test-backend"; }

  private:
    PgCluster(std::string dir, int port) : dir_(std::move(dir)), port_(port) {}
    std::string dir_;
    int port_;
    std::string dsn_;
};

}  // namespace vost::testing
