#pragma once
// Google sign-in and registration. The desktop runs the browser half of the authorisation-code
// flow and hands the code here; the identity provider turns it into an ID token, and an ID token
// into a verified profile (providers/google.hpp). A Google account is tied to one user by its
// subject id; an existing user is linked on first use through a matching, confirmed address.

#include <functional>
#include <string>
#include <string_view>

#include "auth/auth_service.hpp"
#include "auth/token.hpp"
#include "db/database.hpp"
#include "http/error.hpp"
#include "providers/google.hpp"

namespace brenvika::auth {

class GoogleSignIn {
  public:
    GoogleSignIn(db::Database& db, const TokenSigner& signer, providers::GoogleIdentity& google,
                 AuthSettings settings);

    // The desktop's authorisation code (with its PKCE verifier) for an ID token.
    std::expected<std::string, http::ApiError> desktop_exchange(const std::string& code,
                                                                const std::string& code_verifier,
                                                                const std::string& redirect_uri,
                                                                const Client& client);
    std::expected<SignIn, http::ApiError> login(const std::string& id_token, const Client& client);
    std::expected<SignIn, http::ApiError> register_company(const std::string& id_token,
                                                           const std::string& company_name,
                                                           const Client& client);

  private:
    std::expected<providers::GoogleProfile, http::ApiError> profile_of(const std::string& id_token);

    db::Database& db_;
    const TokenSigner& signer_;
    providers::GoogleIdentity& google_;
    AuthSettings settings_;
};

// A free sign-in name made from the address's local part: its ASCII letters and digits,
// lower-cased, at least three characters ("kullanici" fills in), then a number when taken.
std::string username_from_email(std::string_view email,
                                const std::function<bool(const std::string&)>& taken);

}  // namespace brenvika::auth
