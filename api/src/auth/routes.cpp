#include "auth/routes.hpp"

namespace brenvika::auth {

using http::Request;

void add_routes(http::Router& router, AuthService& auth) {
    const auto signed_in = [&auth](http::Result (AuthService::*op)(const Principal&)) {
        return [&auth, op](const Request& r) -> http::Result {
            const auto principal = auth.authenticate(r);
            if (!principal)
                return std::unexpected(principal.error());
            return (auth.*op)(*principal);
        };
    };
    router.implement("getSetupStatus", [&auth](const Request&) { return auth.setup_status(); });
    router.implement("setup", [&auth](const Request& r) { return auth.setup(r); });
    router.implement("register", [&auth](const Request& r) { return auth.register_company(r); });
    router.implement("login", [&auth](const Request& r) { return auth.login(r); });
    router.implement("getSession", signed_in(&AuthService::session));
    router.implement("getMe", signed_in(&AuthService::me));
    router.implement("logout", signed_in(&AuthService::logout));
}

}  // namespace brenvika::auth
