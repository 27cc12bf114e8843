#pragma once
// Getting back into an account without the password: a six-digit code mailed to the address
// (with a link that carries a reset token), a recovery code where there is no mail, and the
// token that allows one password change. Nothing here tells whether an address or a name
// belongs to an account: unknown ones take the same road and get the same answers.

#include <chrono>

#include <string>
#include <vector>

#include "auth/login_throttle.hpp"
#include "auth/one_time.hpp"
#include "auth/password.hpp"
#include "caller.hpp"
#include "db/database.hpp"
#include "http/error.hpp"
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

    // Mails a code and a link when the address belongs to an active user; the same outcome
    // either way.
    std::expected<void, http::ApiError> forgot_password(const std::string& email);
    // A right code gives a reset token.
    std::expected<std::string, http::ApiError> verify_code(const std::string& email,
                                                           const std::string& code);
    std::expected<void, http::ApiError> reset_password(const std::string& token,
                                                       const std::string& new_password);
    // A right recovery code gives a reset token; `client` is the address failures are counted by.
    std::expected<std::string, http::ApiError> redeem_recovery_code(const std::string& username,
                                                                    const std::string& code,
                                                                    const std::string& client);
    // New codes, shown once; they void the earlier ones.
    std::expected<std::vector<std::string>, http::ApiError> generate_recovery_codes(
        const Caller& caller);
    // How many unused codes are left.
    std::expected<int, http::ApiError> recovery_codes_status(const Caller& caller);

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
