#pragma once
// A throwaway PostgreSQL cluster and the built brenvika-api on it, for the measuring programs.
// Dropped, the service stops before its database.

#include <expected>
#include <memory>
#include <string>

#include "support/api_server.hpp"
#include "support/pg_cluster.hpp"

namespace vost::testing {

struct LocalService {
    std::unique_ptr<PgCluster> pg;
    std::unique_ptr<ApiServer> api;
    int api_port = 0;
};

inline std::expected<LocalService, std::string> start_local_service(const std::string& api_exe,
                                                                    int pg_port, int api_port) {
    auto pg = PgCluster::start(pg_port, api_exe);
    if (!pg)
        return std::unexpected("cannot start PostgreSQL: " + pg.error());
    ApiServerOptions options;
    options.executable = api_exe;
    options.port = api_port;
    options.database_url = (*pg)->dsn();
    options.jwt_secret = "bench-secret-0123456789abcdef0123456789abcdef";
    options.cors_origin = "vost://localhost";
    options.log_path = (*pg)->dir() + "/api.log";
    auto api = ApiServer::start(options);
    if (!api)
        return std::unexpected("cannot start brenvika-api: " + api.error());
    return LocalService{std::move(*pg), std::move(*api), api_port};
}

}  // namespace vost::testing
