#pragma once
// Method + path pattern → operation. Patterns are written with {name} segments; a literal
// segment wins over a {name} segment at the same place (/accounts/summary before /accounts/{id}).
// A trailing slash is not significant.

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "http/reply.hpp"
#include "http/request.hpp"

namespace brenvika::http {

using Handler = std::function<Result(const Request&)>;

struct Route {
    struct Segment {
        std::string text;  // the literal, or the parameter's name
        bool is_param = false;
    };
    std::string method;
    std::string pattern;
    std::vector<Segment> segments;
    std::string operation;
    Handler handler;  // empty: the operation is not implemented yet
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
    // Adds an operation; without a handler it answers NOT_IMPLEMENTED.
    void add(std::string method, std::string_view pattern, std::string operation,
             Handler handler = {});
    // Gives an operation added earlier its handler; false when no route carries that name.
    bool implement(std::string_view operation, Handler handler);
    // `raw_path` is the request target's path, still percent-encoded.
    MatchResult match(std::string_view method, std::string_view raw_path) const;
    const std::vector<Route>& routes() const { return routes_; }

  private:
    std::vector<Route> routes_;
};

// Splits a path at "/" (ignoring the leading and a trailing slash) and percent-decodes each
// segment; nullopt when an escape is malformed.
std::optional<std::vector<std::string>> split_path(std::string_view raw_path);

}  // namespace brenvika::http
