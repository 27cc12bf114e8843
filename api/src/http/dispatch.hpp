#pragma once
// One request through CORS, the router and the handler to a finished answer. Every failure,
// from any layer, leaves here through the one error renderer.

#include "http/cors.hpp"
#include "http/reply.hpp"
#include "http/request.hpp"
#include "http/router.hpp"

namespace brenvika::http {

// `raw_path` is the request target's path, before percent-decoding.
Reply dispatch(const Router& router, const CorsPolicy& cors, Request& request,
               std::string_view raw_path);

Reply render(const ApiError& error);

}  // namespace brenvika::http
