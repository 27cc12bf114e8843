#pragma once
// The sign-in family: setup, registration, sign-in, sessions, password reset, e-mail
// confirmation and Google sign-in. It also resolves the caller of every signed-in operation.

#include "auth/auth_service.hpp"
#include "auth/email_verification.hpp"
#include "auth/google_sign_in.hpp"
#include "auth/login_throttle.hpp"
#include "auth/password.hpp"
#include "auth/password_reset.hpp"
#include "auth/token.hpp"
#include "rest_family.hpp"

namespace brenvika::auth {

// The address of the e-mail confirmation link (not an operation the interface calls).
inline constexpr std::string_view kVerifyEmailPath = "/api/v1/auth/verify-email";

class AuthFamily : public Family {
  public:
    explicit AuthFamily(const Deps& deps);

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    PasswordHasher hasher_;
    TokenSigner signer_;
    LoginThrottle throttle_;
    EmailVerification verification_;
    AuthService auth_;
    PasswordReset reset_;
    GoogleSignIn google_;
};

}  // namespace brenvika::auth
