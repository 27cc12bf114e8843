#pragma once
// Getting back into an account without the password: a six-digit code mailed to the address
// (with a link that carries a reset token), a recovery code where there is no mail, and the
// token that allows one password change. Nothing here tells whether an address or a name
// belongs to an account: unknown ones take the same road and get the same answers.

#include <chrono>

#include "auth/auth_service.hpp"
#include "auth/login_throttle.hpp"
#include "auth/one_time.hpp"
#include "auth/password.hpp"
#include "db/database.hpp"
#include "http/reply.hpp"
#include "http/request.hpp"
#include "providers/mail.hpp"

namespace brenvika::auth {

struct ResetSettings {
    std::chrono::seconds code_lifetime{std::chrono::minutes(15)};
    int code_attempts = 5;           // wrong guesses before a code is spent
    int code_requests_per_hour = 5;  // per address; more are answered but not sent
    std::chrono::seconds link_lifetime{std::chrono::hours(1)};      // the mailed link
    std::chrono::seconds token_lifetime{std::chrono::minutes(15)};  // after a code was verified
    int recovery_codes = 10;
};

class PasswordReset {
  public:
    PasswordReset(db::Database& db, PasswordHasher& hasher, LoginThrottle& throttle,
                  providers::Mailer& mailer, CodeKey key, ResetSettings settings = {});

    http::Result forgot_password(const http::Request& request);
    http::Result verify_code(const http::Request& request);
    http::Result reset_password(const http::Request& request);
    http::Result redeem_recovery_code(const http::Request& request);
    http::Result generate_recovery_codes(const Principal& principal);
    http::Result recovery_codes_status(const Principal& principal);

  private:
    std::string code_digest(std::string_view email, std::string_view code) const;
    std::string recovery_digest(std::string_view user_id, std::string_view code) const;

    db::Database& db_;
    PasswordHasher& hasher_;
    LoginThrottle& throttle_;
    providers::Mailer& mailer_;
    CodeKey key_;
    ResetSettings settings_;
};

}  // namespace brenvika::auth
