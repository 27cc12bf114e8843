#pragma once
// The service assembled: database, families, routes, listener.

#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "config.hpp"
#include "db/database.hpp"
#include "events/events.hpp"
#include "http/router.hpp"
#include "http/server.hpp"
#include "providers/drive.hpp"
#include "providers/google.hpp"
#include "providers/mail.hpp"
#include "rest_family.hpp"

namespace brenvika {

// The answer of GET /health, which vault discovery looks for.
http::Json health_body();

// Every catalogue operation (NOT_IMPLEMENTED until a family gives it a handler) and /health.
http::Router catalogue_router();

class App {
  public:
    // Fails when a family names an operation the catalogue does not route, or two families
    // serve one route.
    static std::expected<std::unique_ptr<App>, std::string> create(
        const Config& config, std::unique_ptr<providers::Mailer> mailer,
        std::unique_ptr<providers::GoogleIdentity> google, std::unique_ptr<Clock> clock);

    // Binds to the configured address and port, then serves until stop().
    std::expected<void, std::string> run();
    void stop();

    const http::Router& router() const { return router_; }

  private:
    App(const Config& config, std::unique_ptr<providers::Mailer> mailer,
        std::unique_ptr<providers::GoogleIdentity> google, std::unique_ptr<Clock> clock);

    Config config_;
    std::unique_ptr<providers::Mailer> mailer_;
    std::unique_ptr<providers::GoogleIdentity> google_;
    std::unique_ptr<providers::DriveSheets> drive_;
    std::unique_ptr<Clock> clock_;
    db::Database db_;
    events::Hub events_;  // outlives the server, whose open streams subscribe to it
    std::vector<std::unique_ptr<Family>> families_;
    http::Router router_;
    std::unique_ptr<http::Server> server_;
    std::atomic<bool> stopping_{false};
};

}  // namespace brenvika
