/*
 * Builds the service's environment, spawns it and hands back an object only once the loopback port
 * accepts connections. The process belongs to a ChildProcess inside that object, so dropping the
 * unique_ptr kills and reaps it. Failures to spawn or to open the port come back as a string.
 */
#pragma once
// The real brenvika-api started for a test, with its output in a log file; killed on
// destruction.

#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/child_process.hpp"
#include "support/net.hpp"

namespace vost::testing {

struct ApiServerOptions {
    std::string executable;
    int port = 0;
    std::string database_url;
    std::string jwt_secret;
    std::string cors_origin;
    std::string log_path;
    bool lan_mode = false;
    std::string log_level = "info";
    std::chrono::milliseconds start_timeout{20000};
    // More of the service's environment (the mail and Google stand-ins); unset: removed.
    std::map<std::string, std::optional<std::string>> extra_env;
};

class ApiServer {
  public:
    static std::expected<std::unique_ptr<ApiServer>, std::string> start(const ApiServerOptions& o) {
        // A nullopt entry strips a variable that the test's own environment may carry, so it
        // cannot leak into the service.
        std::map<std::string, std::optional<std::string>> vars = {
            {"API_PORT", std::to_string(o.port)}, {"LAN_MODE", o.lan_mode ? "true" : "false"},
            {"CORS_ORIGIN", o.cors_origin},       {"JWT_SECRET", o.jwt_secret},
            {"HMAC_KEY", std::string(64, 'h')},   {"LOG_LEVEL", o.log_level},
            {"GOOGLE_TOKEN_DIR", std::nullopt},   {"DATABASE_URL", o.database_url},
            {"MAIL_PROVIDER", std::nullopt},      {"GOOGLE_PROVIDER", std::nullopt},
            {"PUBLIC_API_URL", std::nullopt},
        };
        // Applied last, so an entry here replaces the value above, or removes it with nullopt.
        for (const auto& [k, v] : o.extra_env)
            vars[k] = v;
        const auto env = environment_with(vars);
        auto child = ChildProcess::spawn({{o.executable}, env, o.log_path});
        if (!child)
            return std::unexpected(child.error());
        // Owned before the wait, so the error return below destroys the server and with it a child
        // still running.
        std::unique_ptr<ApiServer> server(new ApiServer(std::move(*child), o.port));
        // The zero limit makes wait_for look once without sleeping, so a service that exits early
        // ends the wait at once instead of using up start_timeout.
        const bool up = wait_port("127.0.0.1", o.port, o.start_timeout, [&] {
            return !server->child_.wait_for(std::chrono::milliseconds(0)).has_value();
        });
        if (!up)
            return std::unexpected("brenvika-api did not open port " + std::to_string(o.port));
        return server;
    }

    int port() const { return port_; }
    pid_t pid() const { return child_.pid(); }
    void kill() { child_.kill(); }

  private:
    ApiServer(ChildProcess child, int port) : child_(std::move(child)), port_(port) {}
    ChildProcess child_;
    int port_;
};

}  // namespace vost::testing
