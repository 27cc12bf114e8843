#pragma once
// Sign-in rules: first setup, company registration, sign-in, the session behind a token, the
// signed-in user, sign-out.

#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "auth/login_throttle.hpp"
#include "auth/password.hpp"
#include "auth/token.hpp"
#include "db/database.hpp"
#include "db/session_store.hpp"
#include "http/reply.hpp"
#include "http/request.hpp"

namespace brenvika::auth {

// Who is calling, as proven by a live session.
struct Principal {
    db::ActiveSession session;
    const db::UserRow& user() const { return session.user; }
    const db::CompanyRow& company() const { return session.company; }
};

struct AuthSettings {
    std::chrono::seconds token_lifetime{std::chrono::hours(24)};
};

class EmailVerification;

// What a successful sign-in or registration answers: the access token and who it is for.
http::Json sign_in_answer(const TokenSigner& signer, const db::UserRow& user,
                          const db::SessionRow& session);

// The X-Client-Platform header, kept short; stored with the session.
std::optional<std::string> client_platform(const http::Request& request);

class AuthService {
  public:
    using Clock = std::function<std::int64_t()>;  // Unix seconds

    // `verification` (may be null): addresses of new companies are confirmed by e-mail when it
    // can send; otherwise they are taken as given.
    AuthService(db::Database& db, PasswordHasher& hasher, const TokenSigner& signer,
                LoginThrottle& throttle, AuthSettings settings, Clock now,
                EmailVerification* verification = nullptr);

    static void register_statements(db::Database& db);

    http::Result setup_status();
    http::Result setup(const http::Request& request);             // first company only
    http::Result register_company(const http::Request& request);  // any number of companies
    http::Result login(const http::Request& request);

    // The caller behind the "Authorization: Bearer" header, or 401.
    std::expected<Principal, http::ApiError> authenticate(const http::Request& request);
    http::Result session(const Principal& principal);
    http::Result me(const Principal& principal);
    http::Result logout(const Principal& principal);
    // Whether a sign-in name or address is free (for the owner's user forms).
    http::Result username_available(const Principal& principal, const http::Request& request);
    http::Result email_available(const Principal& principal, const http::Request& request);

  private:
    http::Result create_company(const http::Request& request, bool first_only);

    db::Database& db_;
    PasswordHasher& hasher_;
    const TokenSigner& signer_;
    LoginThrottle& throttle_;
    AuthSettings settings_;
    Clock now_;
    EmailVerification* verification_;
};

}  // namespace brenvika::auth
