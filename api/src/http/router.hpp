#pragma once
// Method + path pattern → operation. Patterns are written with {name} segments; a literal
// segment wins over a {name} segment at the same place (/accounts/summary before /accounts/{id}).
// A trailing slash is not significant. Operations that share a method and path share one route
// and its one handler.

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "http/context.hpp"
#include "http/reply.hpp"
#include "http/request.hpp"

namespace brenvika::http {

using Handler = std::function<Result(const Context&)>;

struct Route {
    struct Segment {
        std::string text;  // the literal, or the parameter's name
        bool is_param = false;
        bool operator==(const Segment&) const = default;
    };
    std::string method;
    std::string pattern;
    std::vector<Segment> segments;
    std::vector<std::string> operations;  // one, or several served by the one handler
    Access access = Access::anyone();
    Handler handler;  // empty: not implemented yet

    bool serves(std::string_view operation) const;
    std::string label() const;  // the operation names, "/"-joined
};

struct RouteMatch {
    const Route* route = nullptr;
    std::unordered_map<std::string, std::string> params;
};
struct NoRoute {};
struct WrongMethod {
    std::string allow;  // e.g. "GET, POST, OPTIONS"
};
using MatchResult = std::variant<RouteMatch, NoRoute, WrongMethod>;

class Router {
  public:
    // Adds an operation; without a handler it answers NOT_IMPLEMENTED. An operation with the
    // method and pattern of an earlier one joins its route.
    void add(std::string method, std::string_view pattern, std::string operation,
             Access access = Access::anyone(), Handler handler = {});
    // Gives the route of an operation added earlier its access rule and handler. A name that
    // matches no route, or a route given a second handler, is kept for check().
    void implement(std::string_view operation, Access access, Handler handler);
    // Every fault of the table: names implemented without a route, routes implemented twice,
    // two patterns that match the same paths. The service does not start with one.
    std::expected<void, std::string> check() const;

    void resolve_callers_with(CallerResolver resolver) { resolver_ = std::move(resolver); }
    const CallerResolver& resolver() const { return resolver_; }

    // `raw_path` is the request target's path, still percent-encoded.
    MatchResult match(std::string_view method, std::string_view raw_path) const;
    const std::vector<Route>& routes() const { return routes_; }

  private:
    std::vector<Route> routes_;
    std::vector<std::string> faults_;
    CallerResolver resolver_;
};

// Splits a path at "/" (ignoring the leading and a trailing slash) and percent-decodes each
// segment; nullopt when an escape is malformed.
std::optional<std::vector<std::string>> split_path(std::string_view raw_path);

}  // namespace brenvika::http
