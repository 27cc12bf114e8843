#include "http/dispatch.hpp"

#include "log.hpp"
#include "text.hpp"

namespace brenvika::http {

std::optional<ApiError> refusal(const Access& access, std::string_view method,
                                const Caller& caller) {
    if (!access.allows(caller.role))
        return errors::forbidden();
    const bool reads = method == "GET" || method == "HEAD";
    if (reads || access.kind() == Access::Kind::own || access.kind() == Access::Kind::check)
        return std::nullopt;
    if (caller.active_company_id != caller.company_id)
        return errors::read_only_scope();
    if (caller.role == Role::viewer)
        return errors::forbidden();
    if (caller.role == Role::craftsman && access.kind() != Access::Kind::workshop_work)
        return errors::forbidden();
    return std::nullopt;
}

Reply render(const ApiError& error) {
    return Reply{error.status, error_body(error), error.headers};
}

namespace {

// "application/json", with or without parameters such as a charset.
bool is_json(const std::optional<std::string>& content_type) {
    if (!content_type)
        return false;
    const std::string_view value = *content_type;
    return text::to_lower(text::trim(value.substr(0, value.find(';')))) == "application/json";
}

Reply route(const Router& router, const CorsPolicy& cors, Request& request,
            std::string_view raw_path) {
    // A page elsewhere may send a form or a "simple" fetch without asking first: its origin is
    // refused before any route runs. Clients that send no Origin (the host, tools) go on.
    if (const auto origin = request.header("Origin"); origin && !cors.allows(*origin))
        return render(errors::origin_not_allowed());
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
    // Only JSON is read, and no cross-site form can send that type without a preflight.
    if (!request.body.empty() && !is_json(request.header("Content-Type")))
        return render(errors::unsupported_media_type());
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
            if (auto refused = refusal(route.access, request.method, *resolved))
                return render(*refused);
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
