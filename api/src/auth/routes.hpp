#pragma once

#include "auth/auth_service.hpp"
#include "auth/email_verification.hpp"
#include "auth/google_sign_in.hpp"
#include "auth/password_reset.hpp"
#include "http/router.hpp"

namespace brenvika::auth {

struct AuthServices {
    AuthService& auth;
    PasswordReset& reset;
    EmailVerification& verification;
    GoogleSignIn& google;
};

// The address verification link of the e-mails (not an operation the interface calls).
inline constexpr std::string_view kVerifyEmailPath = "/api/v1/auth/verify-email";

// Gives the authentication operations of the catalogue their handlers, and adds the e-mail
// verification link.
void add_routes(http::Router& router, AuthServices services);

}  // namespace brenvika::auth
