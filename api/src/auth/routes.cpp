#include "auth/routes.hpp"

namespace brenvika::auth {

using http::Request;
using http::Result;

void add_routes(http::Router& router, AuthServices s) {
    AuthService& auth = s.auth;
    // An operation for a signed-in caller only.
    const auto signed_in = [&auth](auto op) {
        return [&auth, op](const Request& r) -> Result {
            const auto principal = auth.authenticate(r);
            if (!principal)
                return std::unexpected(principal.error());
            return op(*principal, r);
        };
    };
    PasswordReset& reset = s.reset;
    EmailVerification& verification = s.verification;
    GoogleSignIn& google = s.google;

    router.implement("getSetupStatus", [&auth](const Request&) { return auth.setup_status(); });
    router.implement("setup", [&auth](const Request& r) { return auth.setup(r); });
    router.implement("register", [&auth](const Request& r) { return auth.register_company(r); });
    router.implement("login", [&auth](const Request& r) { return auth.login(r); });
    router.implement("getSession", signed_in([&auth](const Principal& p, const Request&) {
                         return auth.session(p);
                     }));
    router.implement("getMe",
                     signed_in([&auth](const Principal& p, const Request&) { return auth.me(p); }));
    router.implement("logout", signed_in([&auth](const Principal& p, const Request&) {
                         return auth.logout(p);
                     }));
    router.implement("checkUsernameAvailable",
                     signed_in([&auth](const Principal& p, const Request& r) {
                         return auth.username_available(p, r);
                     }));
    router.implement("checkEmailAvailable",
                     signed_in([&auth](const Principal& p, const Request& r) {
                         return auth.email_available(p, r);
                     }));

    router.implement("forgotPassword",
                     [&reset](const Request& r) { return reset.forgot_password(r); });
    router.implement("verifyResetCode",
                     [&reset](const Request& r) { return reset.verify_code(r); });
    router.implement("resetPassword",
                     [&reset](const Request& r) { return reset.reset_password(r); });
    router.implement("redeemRecoveryCode",
                     [&reset](const Request& r) { return reset.redeem_recovery_code(r); });
    router.implement("generateRecoveryCodes",
                     signed_in([&reset](const Principal& p, const Request&) {
                         return reset.generate_recovery_codes(p);
                     }));
    router.implement("recoveryCodesStatus", signed_in([&reset](const Principal& p, const Request&) {
                         return reset.recovery_codes_status(p);
                     }));

    router.implement("resendVerify", signed_in([&verification](const Principal& p, const Request&) {
                         return verification.resend(p);
                     }));
    router.add("GET", kVerifyEmailPath, "verifyEmail",
               [&verification](const Request& r) { return verification.verify(r); });

    router.implement("googleDesktopExchange",
                     [&google](const Request& r) { return google.desktop_exchange(r); });
    router.implement("googleLogin", [&google](const Request& r) { return google.login(r); });
    router.implement("googleRegister",
                     [&google](const Request& r) { return google.register_company(r); });
}

}  // namespace brenvika::auth
