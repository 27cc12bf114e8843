#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "app.hpp"
#include "catalogue.hpp"
#include "http/dispatch.hpp"

namespace brenvika::http {
namespace {

Request request(std::string method, std::string path, std::optional<std::string> origin = {}) {
    Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    if (origin)
        r.headers.emplace("Origin", *origin);
    return r;
}

std::optional<std::string> header(const Reply& reply, std::string_view name) {
    for (const auto& [k, v] : reply.headers) {
        if (k == name)
            return v;
    }
    return std::nullopt;
}

TEST(Router, LiteralSegmentsWinOverParameters) {
    Router router;
    router.add("GET", "/accounts/{id}", "getAccount");
    router.add("GET", "/accounts/summary", "getAccountSummary");
    router.add("GET", "/accounts/{id}/summary", "getAccountTradeSummary");
    router.add("DELETE", "/accounts/{id}", "deleteAccount");

    struct Case {
        std::string method, path, operation;
        std::unordered_map<std::string, std::string> params;
    };
    const std::vector<Case> cases = {
        {"GET", "/accounts/summary", "getAccountSummary", {}},
        {"GET", "/accounts/7", "getAccount", {{"id", "7"}}},
        {"GET", "/accounts/summary/summary", "getAccountTradeSummary", {{"id", "summary"}}},
        {"HEAD", "/accounts/7", "getAccount", {{"id", "7"}}},
        {"DELETE", "/accounts/summary", "deleteAccount", {{"id", "summary"}}},
        {"GET", "/accounts/7/", "getAccount", {{"id", "7"}}},
        // An encoded slash stays inside its segment.
        {"GET", "/accounts/a%2Fb", "getAccount", {{"id", "a/b"}}},
    };
    for (const auto& c : cases) {
        const auto match = router.match(c.method, c.path);
        const auto* found = std::get_if<RouteMatch>(&match);
        ASSERT_NE(found, nullptr) << c.method << " " << c.path;
        EXPECT_EQ(found->route->label(), c.operation) << c.path;
        EXPECT_EQ(found->params, c.params) << c.path;
    }
}

TEST(Router, UnknownPathsAndWrongMethodsAreTold) {
    Router router;
    router.add("GET", "/auth/me", "getMe");
    router.add("POST", "/auth/login", "login");
    router.add("GET", "/users/{id}", "x");
    router.add("PUT", "/users/{id}", "y");

    EXPECT_TRUE(std::holds_alternative<NoRoute>(router.match("GET", "/auth/you")));
    EXPECT_TRUE(std::holds_alternative<NoRoute>(router.match("GET", "/auth")));
    EXPECT_TRUE(std::holds_alternative<NoRoute>(router.match("GET", "/users/%zz")));
    EXPECT_TRUE(std::holds_alternative<NoRoute>(router.match("GET", "/users//")));
    const auto wrong = router.match("GET", "/auth/login");
    ASSERT_TRUE(std::holds_alternative<WrongMethod>(wrong));
    EXPECT_EQ(std::get<WrongMethod>(wrong).allow, "POST, OPTIONS");
    EXPECT_EQ(std::get<WrongMethod>(router.match("DELETE", "/users/1")).allow, "GET, PUT, OPTIONS");
}

// Every operation of the catalogue is reachable at its own method and path, and answers in the
// envelope: NOT_IMPLEMENTED until its family is built.
TEST(Catalogue, EveryOperationIsRoutedToItself) {
    Router router = catalogue_router();
    router.implement("login", Access::anyone(),
                     [](const Context&) -> Result { return ok(nullptr); });
    ASSERT_TRUE(router.check());
    const CorsPolicy cors({"vost://localhost"});

    for (const auto& op : catalogue()) {
        std::string path = std::string(kApiPrefix);
        std::string_view pattern = op.path;
        // Fill each {name} with a value that looks like an id.
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i] == '{') {
                path += "f0e1d2c3";
                i = pattern.find('}', i);
            } else {
                path += pattern[i];
            }
        }
        auto req = request(std::string(op.method), path, "vost://localhost");
        const auto match = router.match(op.method, path);
        const auto* found = std::get_if<RouteMatch>(&match);
        ASSERT_NE(found, nullptr) << op.name;
        EXPECT_TRUE(found->route->serves(op.name)) << path;

        const Reply reply = dispatch(router, cors, req, path);
        EXPECT_EQ(header(reply, "Access-Control-Allow-Origin"), "vost://localhost") << op.name;
        if (op.name == "login") {
            EXPECT_EQ(reply.status, 200);
            continue;
        }
        EXPECT_EQ(reply.status, 501) << op.name;
        EXPECT_EQ(reply.body["error"]["code"], "NOT_IMPLEMENTED") << op.name;
        EXPECT_TRUE(reply.body["error"]["message"].is_string());
        EXPECT_TRUE(reply.body["error"]["details"].is_array());

        auto preflight = request("OPTIONS", path, "vost://localhost");
        const Reply pre = dispatch(router, cors, preflight, path);
        EXPECT_EQ(pre.status, 204) << op.name;
        EXPECT_EQ(header(pre, "Access-Control-Allow-Origin"), "vost://localhost") << op.name;
    }
    EXPECT_GE(catalogue().size(), 150u);

    // The two ways of reading the product kinds share one route, and so one handler.
    const auto kinds = router.match("GET", "/api/v1/product-kinds");
    ASSERT_TRUE(std::holds_alternative<RouteMatch>(kinds));
    EXPECT_EQ(std::get<RouteMatch>(kinds).route->operations,
              (std::vector<std::string>{"searchProductKinds", "listProductKinds"}));
}

// The service refuses to start on a table that does not fit the catalogue.
TEST(Catalogue, MisfitsOfTheRouteTableAreTold) {
    const auto handler = [](const Context&) -> Result { return ok(nullptr); };
    struct Case {
        const char* what;
        std::vector<std::string> implemented;
        std::vector<std::pair<std::string, std::string>> added;  // method, pattern
        std::string fault;                                       // empty: the table is sound
    };
    const std::vector<Case> cases = {
        {"catalogue names", {"login", "getMe", "listProductKinds"}, {}, ""},
        {"misspelt", {"logn"}, {}, "no route for the operation \"logn\""},
        {"case differs", {"GetMe"}, {}, "no route for the operation \"GetMe\""},
        {"one route served twice",
         {"searchProductKinds", "listProductKinds"},
         {},
         "GET /api/v1/product-kinds (searchProductKinds/listProductKinds) is implemented twice"},
        {"same name twice", {"login", "login"}, {}, "implemented twice"},
        {"patterns that collide",
         {},
         {{"PUT", "/api/v1/users/{user_id}"}},
         "PUT /api/v1/users/{id} and /api/v1/users/{user_id} match the same paths"},
    };
    for (const auto& c : cases) {
        Router router = catalogue_router();
        for (const auto& name : c.implemented)
            router.implement(name, Access::anyone(), handler);
        for (const auto& [method, pattern] : c.added)
            router.add(method, pattern, "extra");
        const auto checked = router.check();
        if (c.fault.empty()) {
            EXPECT_TRUE(checked) << c.what << ": " << checked.error();
        } else {
            ASSERT_FALSE(checked) << c.what;
            EXPECT_NE(checked.error().find(c.fault), std::string::npos)
                << c.what << ": " << checked.error();
        }
    }
}

// The service as it is assembled: every family's operation names fit the catalogue.
TEST(Catalogue, TheServiceAssembles) {
    Config config;
    config.jwt_secret = std::string(32, 's');
    config.database_url = "postgresql://nobody@127.0.0.1:1/none";  // never reached here
    auto app = App::create(config, std::move(*providers::make_mailer("")),
                           std::move(*providers::make_google_identity("")),
                           std::make_unique<SystemClock>());
    ASSERT_TRUE(app) << app.error();
    for (const auto* served : {"login", "getMe", "googleRegister"}) {
        const auto& routes = (*app)->router().routes();
        const auto route = std::find_if(routes.begin(), routes.end(),
                                        [&](const Route& r) { return r.serves(served); });
        ASSERT_NE(route, routes.end()) << served;
        EXPECT_TRUE(route->handler) << served;
    }
}

// Roles are checked in one place, before any handler runs.
TEST(Dispatch, CallersAreResolvedBeforeTheHandler) {
    const auto caller = [](Role role) { return Caller{"u-1", "s-1", role, "c-1", "c-1"}; };
    struct Case {
        const char* what;
        Access access;
        std::optional<Role> role;  // what the resolver finds; nullopt: no valid session
        int status;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"public, no session", Access::anyone(), std::nullopt, 200, ""},
        {"signed in, no session", Access::signed_in(), std::nullopt, 401, "TOKEN_INVALID"},
        {"signed in, viewer", Access::signed_in(), Role::viewer, 200, ""},
        {"owner only, owner", Access::roles({Role::owner}), Role::owner, 200, ""},
        {"owner only, viewer", Access::roles({Role::owner}), Role::viewer, 403, "FORBIDDEN"},
        {"owner only, craftsman", Access::roles({Role::owner}), Role::craftsman, 403, "FORBIDDEN"},
        {"owner or craftsman", Access::roles({Role::owner, Role::craftsman}), Role::craftsman, 200,
         ""},
    };
    for (const auto& c : cases) {
        int handled = 0;
        Router router;
        router.add("GET", "/api/v1/thing", "getThing", c.access, [&](const Context& ctx) -> Result {
            ++handled;
            EXPECT_EQ(ctx.caller != nullptr, c.role.has_value()) << c.what;
            return ok(ctx.caller ? Json(std::string(role_name(ctx.who().role))) : Json());
        });
        int resolved = 0;
        router.resolve_callers_with([&](const Request&) -> std::expected<Caller, ApiError> {
            ++resolved;
            if (!c.role)
                return std::unexpected(make_error(401, "TOKEN_INVALID", "x"));
            return caller(*c.role);
        });
        auto req = request("GET", "/api/v1/thing");
        const Reply reply = dispatch(router, CorsPolicy({}), req, "/api/v1/thing");
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(handled, c.status == 200 ? 1 : 0) << c.what;
        EXPECT_EQ(resolved, c.access.is_public() ? 0 : 1) << c.what;
        if (!c.code.empty()) {
            EXPECT_EQ(reply.body["error"]["code"], c.code) << c.what;
        }
    }
}

// One rule for business writes, whatever the family: never while a branch is viewed, never by a
// viewer, by a craftsman only as workshop work; own records and PIN checks go through.
TEST(Dispatch, BusinessWritesFollowOneRule) {
    struct Case {
        const char* method;
        Access access;
        Role role;
        bool branch;  // X-Active-Company names a branch
        int status;
        std::string code;
    };
    const auto any = Access::signed_in();
    const auto owner = Access::roles({Role::owner});
    const std::vector<Case> cases = {
        {"GET", any, Role::viewer, true, 200, ""},
        {"GET", any, Role::craftsman, true, 200, ""},
        {"POST", owner, Role::owner, false, 200, ""},
        {"PUT", owner, Role::owner, true, 403, "READ_ONLY_SCOPE"},
        {"DELETE", any, Role::owner, true, 403, "READ_ONLY_SCOPE"},
        {"POST", any, Role::viewer, false, 403, "FORBIDDEN"},
        {"POST", any, Role::craftsman, false, 403, "FORBIDDEN"},
        {"POST", Access::workshop_work(), Role::craftsman, false, 200, ""},
        {"POST", Access::workshop_work(), Role::craftsman, true, 403, "READ_ONLY_SCOPE"},
        {"POST", Access::workshop_work(), Role::viewer, false, 403, "FORBIDDEN"},
        {"PUT", Access::own(), Role::viewer, true, 200, ""},
        {"POST", Access::own(), Role::craftsman, false, 200, ""},
        {"POST", Access::check(), Role::viewer, true, 200, ""},
        {"GET", owner, Role::viewer, false, 403, "FORBIDDEN"},
    };
    for (const auto& c : cases) {
        const std::string what =
            fmt::format("{} {} branch={}", c.method, role_name(c.role), c.branch);
        Router router;
        router.add(c.method, "/api/v1/thing", "thing", c.access,
                   [](const Context&) -> Result { return ok(Json("done")); });
        router.resolve_callers_with([&](const Request&) -> std::expected<Caller, ApiError> {
            return Caller{"u-1", "s-1", c.role, "c-1", c.branch ? "c-2" : "c-1"};
        });
        auto req = request(c.method, "/api/v1/thing");
        const Reply reply = dispatch(router, CorsPolicy({}), req, "/api/v1/thing");
        EXPECT_EQ(reply.status, c.status) << what;
        if (!c.code.empty()) {
            EXPECT_EQ(reply.body["error"]["code"], c.code) << what;
        }
    }
}

TEST(Cors, OnlyListedOriginsAreGranted) {
    const CorsPolicy cors({"vost://localhost", "http://vost.localhost"});
    struct Case {
        std::optional<std::string> origin;
        std::optional<std::string> requested_headers;
        int status;
        std::optional<std::string> allow_origin;
        std::optional<std::string> allow_headers;
    };
    const std::string defaults(kAllowedHeaders);
    const std::vector<Case> cases = {
        {"vost://localhost", std::nullopt, 204, "vost://localhost", defaults},
        {"http://vost.localhost", "authorization, x-client-platform", 204, "http://vost.localhost",
         "authorization, x-client-platform"},
        // Only header names are echoed.
        {"vost://localhost", "x\r\nSet-Cookie: a=b", 204, "vost://localhost", defaults},
        {"http://evil.example", std::nullopt, 403, std::nullopt, std::nullopt},
        {"VOST://LOCALHOST", std::nullopt, 403, std::nullopt, std::nullopt},
        {"null", std::nullopt, 403, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, 204, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = cors.preflight(c.origin, c.requested_headers);
        const Reply reply = result ? *result : render(result.error());
        EXPECT_EQ(reply.status, c.status) << c.origin.value_or("(none)");
        EXPECT_EQ(header(reply, "Access-Control-Allow-Origin"), c.allow_origin);
        EXPECT_EQ(header(reply, "Access-Control-Allow-Headers"), c.allow_headers);
        if (c.status == 403) {
            EXPECT_EQ(reply.body["error"]["code"], "ORIGIN_NOT_ALLOWED");
        }
    }
}

TEST(Dispatch, FailuresLeaveInTheEnvelope) {
    Router router;
    router.add("GET", "/api/v1/auth/me", "getMe");
    router.add("GET", "/api/v1/boom", "boom", Access::anyone(), [](const Context&) -> Result {
        throw std::runtime_error("driver said: password=secret");
    });
    const CorsPolicy cors({});
    struct Case {
        std::string method, path;
        int status;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"GET", "/api/v1/nowhere", 404, "NOT_FOUND"},
        {"POST", "/api/v1/auth/me", 405, "METHOD_NOT_ALLOWED"},
        {"GET", "/api/v1/auth/me", 501, "NOT_IMPLEMENTED"},
        {"GET", "/api/v1/boom", 500, "INTERNAL_ERROR"},
    };
    for (const auto& c : cases) {
        auto req = request(c.method, c.path);
        const Reply reply = dispatch(router, cors, req, c.path);
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_EQ(reply.body["error"]["code"], c.code) << c.path;
        // The client gets a stable text, never what a library said.
        EXPECT_EQ(reply.body.dump().find("secret"), std::string::npos);
    }
}

}  // namespace
}  // namespace brenvika::http
