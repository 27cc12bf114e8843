#include "http/dispatch.hpp"

#include "log.hpp"

namespace brenvika::http {

Reply render(const ApiError& error) {
    return Reply{error.status, error_body(error), error.headers};
}

namespace {

Reply route(const Router& router, const CorsPolicy& cors, Request& request,
            std::string_view raw_path) {
    if (request.method == "OPTIONS") {
        auto answer = cors.preflight(request.header("Origin"),
                                     request.header("Access-Control-Request-Headers"));
        return answer ? std::move(*answer) : render(answer.error());
    }
    const auto match = router.match(request.method, raw_path);
    if (std::holds_alternative<NoRoute>(match))
        return render(errors::not_found());
    if (const auto* wrong = std::get_if<WrongMethod>(&match)) {
        return render(errors::method_not_allowed(wrong->allow));
    }
    const auto& found = std::get<RouteMatch>(match);
    const Route& route = *found.route;
    if (!route.handler)
        return render(errors::not_implemented(route.label()));
    request.path_params = found.params;
    try {
        // The one place where callers are resolved and their role checked, before family code.
        std::optional<Caller> caller;
        if (!route.access.is_public()) {
            if (!router.resolver())
                return render(errors::unauthorized());
            auto resolved = router.resolver()(request);
            if (!resolved)
                return render(resolved.error());
            if (!route.access.allows(resolved->role))
                return render(errors::forbidden());
            caller = std::move(*resolved);
        }
        auto result = route.handler(Context{request, caller ? &*caller : nullptr});
        return result ? std::move(*result) : render(result.error());
    } catch (const std::exception& e) {
        log::error("http", "{} {} failed: {}", request.method, request.path, e.what());
        return render(errors::internal());
    }
}

}  // namespace

Reply dispatch(const Router& router, const CorsPolicy& cors, Request& request,
               std::string_view raw_path) {
    Reply reply = route(router, cors, request, raw_path);
    // A preflight answer carries its own CORS headers.
    if (request.method != "OPTIONS") {
        for (auto& h : cors.response_headers(request.header("Origin"))) {
            reply.headers.push_back(std::move(h));
        }
    }
    return reply;
}

}  // namespace brenvika::http
