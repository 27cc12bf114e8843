#include "app.hpp"

#include <chrono>

#include "auth/routes.hpp"
#include "catalogue.hpp"
#include "log.hpp"

#ifndef BRENVIKA_API_VERSION
#define BRENVIKA_API_VERSION "0.0.0"
#endif

namespace brenvika {

namespace {

constexpr std::size_t kDatabaseConnections = 16;
constexpr std::chrono::milliseconds kConnectionWait{10000};
// Failed sign-ins per client address and name before a pause, as the sign-in screen counts them:
// the fifth failure within the window locks that pair for the lock time.
constexpr std::size_t kLoginFailureLimit = 5;
constexpr std::chrono::minutes kLoginFailureWindow{15};
constexpr std::chrono::minutes kLoginLock{15};

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

http::Json health_body() {
    return http::Json{{"status", "ok"}, {"service", "vost"}, {"version", BRENVIKA_API_VERSION}};
}

http::Router catalogue_router() {
    http::Router router;
    router.add("GET", "/health", "health", [](const http::Request&) -> http::Result {
        return http::Reply{200, health_body(), {}};
    });
    for (const auto& op : catalogue()) {
        router.add(std::string(op.method), std::string(kApiPrefix) + std::string(op.path),
                   std::string(op.name));
    }
    return router;
}

App::App(const Config& config, std::unique_ptr<providers::Mailer> mailer,
         std::unique_ptr<providers::GoogleIdentity> google)
    : config_(config),
      mailer_(std::move(mailer)),
      google_(std::move(google)),
      db_(config.database_url, kDatabaseConnections, kConnectionWait),
      hasher_(auth::default_hash_parallelism()),
      signer_(config.jwt_secret),
      throttle_(kLoginFailureLimit, kLoginFailureWindow, kLoginLock),
      verification_(db_, *mailer_, config.public_api_url),
      auth_(db_, hasher_, signer_, throttle_, auth::AuthSettings{}, unix_now, &verification_),
      // Short codes are keyed with the service's message-authentication secret (the signing
      // secret where none was given).
      reset_(db_, hasher_, throttle_, *mailer_,
             auth::CodeKey(config.hmac_key.empty() ? config.jwt_secret : config.hmac_key)),
      google_sign_in_(db_, signer_, *google_, auth::AuthSettings{}),
      router_(catalogue_router()) {
    auth::AuthService::register_statements(db_);
    auth::add_routes(router_, {auth_, reset_, verification_, google_sign_in_});
    server_ = std::make_unique<http::Server>(router_, http::CorsPolicy(config.cors_origins),
                                             http::ServerLimits{});
}

std::expected<void, std::string> App::run() {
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
    stopping_ = true;
    server_->stop();
}

}  // namespace brenvika
