#pragma once

#include "auth/auth_service.hpp"
#include "http/router.hpp"

namespace brenvika::auth {

// Gives the authentication operations of the catalogue their handlers.
void add_routes(http::Router& router, AuthService& auth);

}  // namespace brenvika::auth
