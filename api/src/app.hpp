#pragma once
// The service assembled: database, auth, routes, listener.

#include <atomic>
#include <memory>

#include "auth/auth_service.hpp"
#include "auth/email_verification.hpp"
#include "auth/google_sign_in.hpp"
#include "auth/login_throttle.hpp"
#include "auth/password.hpp"
#include "auth/password_reset.hpp"
#include "auth/token.hpp"
#include "config.hpp"
#include "db/database.hpp"
#include "http/router.hpp"
#include "http/server.hpp"
#include "providers/google.hpp"
#include "providers/mail.hpp"

namespace brenvika {

// The answer of GET /health, which vault discovery looks for.
http::Json health_body();

// Every catalogue operation (NOT_IMPLEMENTED until a family gives it a handler) and /health.
http::Router catalogue_router();

class App {
  public:
    App(const Config& config, std::unique_ptr<providers::Mailer> mailer,
        std::unique_ptr<providers::GoogleIdentity> google);

    // Binds to the configured address and port, then serves until stop().
    std::expected<void, std::string> run();
    void stop();

  private:
    Config config_;
    std::unique_ptr<providers::Mailer> mailer_;
    std::unique_ptr<providers::GoogleIdentity> google_;
    db::Database db_;
    auth::PasswordHasher hasher_;
    auth::TokenSigner signer_;
    auth::LoginThrottle throttle_;
    auth::EmailVerification verification_;
    auth::AuthService auth_;
    auth::PasswordReset reset_;
    auth::GoogleSignIn google_sign_in_;
    http::Router router_;
    std::unique_ptr<http::Server> server_;
    std::atomic<bool> stopping_{false};
};

}  // namespace brenvika
