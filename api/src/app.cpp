/*
 * Builds the service and runs it. App::create makes the drive provider and the App, gives every
 * family one Deps bundle drawn from that App, gathers each family's statements and routes, checks
 * the router and only then creates the server. run() starts the event hub, binds the socket and
 * blocks in the server loop, while stop() raises a flag and stops the server, so it may come
 * before or during run(). The router begins with the whole catalogue, and families attach to it.
 */
#include "app.hpp"

#include <chrono>

#include "accounts/family.hpp"
#include "auth/family.hpp"
#include "catalogue.hpp"
#include "company/family.hpp"
#include "dashboard/family.hpp"
#include "log.hpp"
#include "notifications/family.hpp"
#include "personnel/family.hpp"
#include "preferences/family.hpp"
#include "printers/family.hpp"
#include "products/family.hpp"
#include "reports/family.hpp"
#include "transactions/family.hpp"
#include "vault/family.hpp"
#include "workshops/family.hpp"

#ifndef BRENVIKA_API_VERSION
#define BRENVIKA_API_VERSION "0.0.0"
#endif

namespace brenvika {

namespace {

constexpr std::size_t kDatabaseConnections = 16;
constexpr std::chrono::milliseconds kConnectionWait{10000};
constexpr std::chrono::milliseconds kListenWait{5000};

}  // namespace

http::Json health_body() {
    return http::Json{{"status", "ok"}, {"service", "vost"}, {"version", BRENVIKA_API_VERSION}};
}

// /health sits outside the API prefix and carries its own handler and open access. Catalogue
// operations get only a method, a prefixed path and a name here.
http::Router catalogue_router() {
    http::Router router;
    router.add("GET", "/health", "health", http::Access::anyone(),
               [](const http::Context&) -> http::Result {
                   return http::Reply{200, health_body(), {}};
               });
    for (const auto& op : catalogue()) {
        router.add(std::string(op.method), std::string(kApiPrefix) + std::string(op.path),
                   std::string(op.name));
    }
    return router;
}

// Leaves drive_, families_ and server_ empty; create() fills them before it hands the App out.
App::App(const Config& config, std::unique_ptr<providers::Mailer> mailer,
         std::unique_ptr<providers::GoogleIdentity> google, std::unique_ptr<Clock> clock)
    : config_(config),
      mailer_(std::move(mailer)),
      google_(std::move(google)),
      clock_(std::move(clock)),
      db_(config.database_url, kDatabaseConnections, kConnectionWait),
      events_(config.database_url),
      router_(catalogue_router()) {}

std::expected<std::unique_ptr<App>, std::string> App::create(
    const Config& config, std::unique_ptr<providers::Mailer> mailer,
    std::unique_ptr<providers::GoogleIdentity> google, std::unique_ptr<Clock> clock) {
    auto drive = providers::make_drive(config.drive_provider);
    if (!drive)
        return std::unexpected(drive.error());
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<App> app(
        new App(config, std::move(mailer), std::move(google), std::move(clock)));
    app->drive_ = std::move(*drive);
    // drive_ must be moved in before this line, because the constructor leaves it null and it is
    // dereferenced here.
    const Deps deps{app->config_, app->db_,     *app->mailer_, *app->google_,
                    *app->drive_, *app->clock_, app->events_};

    // The families of the service, one line each.
    app->families_.push_back(std::make_unique<auth::AuthFamily>(deps));
    app->families_.push_back(std::make_unique<printers::PrinterFamily>(deps));
    app->families_.push_back(std::make_unique<notifications::NotificationFamily>(deps));
    app->families_.push_back(std::make_unique<company::CompanyFamily>(deps));
    app->families_.push_back(std::make_unique<preferences::PreferencesFamily>(deps));
    app->families_.push_back(std::make_unique<transactions::TransactionFamily>(deps));
    app->families_.push_back(std::make_unique<products::ProductFamily>(deps));
    app->families_.push_back(std::make_unique<vault::VaultFamily>(deps));
    app->families_.push_back(std::make_unique<accounts::AccountFamily>(deps));
    app->families_.push_back(std::make_unique<reports::ReportFamily>(deps));
    app->families_.push_back(std::make_unique<workshops::WorkshopFamily>(deps));
    app->families_.push_back(std::make_unique<personnel::PersonnelFamily>(deps));
    app->families_.push_back(std::make_unique<dashboard::DashboardFamily>(deps));

    // Runs before the server exists, so no request can arrive ahead of its statements or its
    // route.
    for (const auto& family : app->families_) {
        app->db_.register_statements(family->statements());
        family->add_routes(app->router_);
    }
    if (auto routes = app->router_.check(); !routes)
        return std::unexpected("the routes do not fit the catalogue: " + routes.error());
    app->server_ = std::make_unique<http::Server>(
        app->router_, http::CorsPolicy(app->config_.cors_origins), http::ServerLimits{});
    return app;
}

std::expected<void, std::string> App::run() {
    // A failed start only warns: requests are still served without live events.
    if (!events_.start(kListenWait))
        log::warn("api", "events are not followed yet; streams will miss them until they are");
    if (auto bound = server_->bind(config_.bind_address, config_.port); !bound)
        return bound;
    // A stop that came before the socket existed could not close it.
    if (stopping_)
        return {};
    log::info("api", "brenvika-api {} listening on {}:{}", BRENVIKA_API_VERSION,
              config_.bind_address, config_.port);
    server_->run();
    return {};
}

void App::stop() {
    // Set before the server is stopped, so that run() sees it once its bind returns. Nothing
    // clears it, so a later run() binds and returns at once without serving.
    stopping_ = true;
    server_->stop();
}

}  // namespace brenvika
