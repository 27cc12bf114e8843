#pragma once
// Sign-in rules: first setup, company registration, sign-in, the caller behind a token, the
// signed-in user, sign-out.

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "auth/login_throttle.hpp"
#include "auth/password.hpp"
#include "auth/registration.hpp"
#include "auth/session_store.hpp"
#include "auth/token.hpp"
#include "caller.hpp"
#include "db/database.hpp"
#include "http/error.hpp"

namespace brenvika::auth {

using http::ApiError;

struct AuthSettings {
    std::chrono::seconds token_lifetime{std::chrono::hours(24)};
};

// Where a request came from, kept with the session it opens.
struct Client {
    std::string address;
    std::optional<std::string> platform;  // X-Client-Platform, at most 32 bytes
};

// A session just opened, with its access token.
struct SignIn {
    std::string token;
    UserRow user;
    SessionRow session;
};

// What a request presents: the Authorization and X-Active-Company header values.
struct Credentials {
    std::optional<std::string> authorization;
    std::optional<std::string> active_company;
};

class EmailVerification;

// Opens a session for `user` and signs its token (inside the caller's transaction).
SignIn open_session(pqxx::transaction_base& tx, const TokenSigner& signer, UserRow user,
                    std::chrono::seconds lifetime, const Client& client);

class AuthService {
  public:
    using Clock = std::function<std::int64_t()>;  // Unix seconds

    // `verification` (may be null): sends the confirmation link to the address of a new company
    // when it can send mail; the address stays unconfirmed until the link is opened.
    AuthService(db::Database& db, PasswordHasher& hasher, const TokenSigner& signer,
                LoginThrottle& throttle, AuthSettings settings, Clock now,
                EmailVerification* verification = nullptr);

    // Whether no company exists yet.
    std::expected<bool, ApiError> setup_required();
    // `first_only`: refused once any company exists (setup); otherwise any number (register).
    std::expected<SignIn, ApiError> create_company(const RegistrationForm& form,
                                                   const Client& client, bool first_only);
    std::expected<SignIn, ApiError> login(const std::string& identity, const std::string& password,
                                          const Client& client);

    // The caller behind a bearer token, in the scope of X-Active-Company; 401 without a live
    // session, 403 for a company that is neither the user's nor one of its branches.
    std::expected<Caller, ApiError> resolve(const Credentials& credentials);
    // The caller's live session with its user and company.
    std::expected<ActiveSession, ApiError> session(const Caller& caller);
    std::expected<void, ApiError> logout(const Caller& caller);
    // Whether a sign-in name or address is free (for the owner's user forms).
    std::expected<bool, ApiError> username_available(const std::string& username);
    std::expected<bool, ApiError> email_available(const std::string& email);

  private:
    db::Database& db_;
    PasswordHasher& hasher_;
    const TokenSigner& signer_;
    LoginThrottle& throttle_;
    AuthSettings settings_;
    Clock now_;
    EmailVerification* verification_;
};

}  // namespace brenvika::auth
