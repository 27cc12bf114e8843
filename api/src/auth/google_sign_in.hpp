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
#include "http/reply.hpp"
#include "http/request.hpp"
#include "providers/google.hpp"

namespace brenvika::auth {

class GoogleSignIn {
  public:
    GoogleSignIn(db::Database& db, const TokenSigner& signer, providers::GoogleIdentity& google,
                 AuthSettings settings);

    http::Result desktop_exchange(const http::Request& request);
    http::Result login(const http::Request& request);
    http::Result register_company(const http::Request& request);

  private:
    std::expected<providers::GoogleProfile, http::ApiError> profile_of(const http::Json& body);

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
