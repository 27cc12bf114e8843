// brenvika-api end to end: the real program, a real PostgreSQL cluster (run as vosttest) and a
// real HTTP client on loopback.

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "api_fixture.hpp"
#include "auth/base64url.hpp"
#include "auth/token.hpp"

namespace {

using namespace std::chrono_literals;
using namespace vost::testing::api;
using vost::testing::ApiServer;

// The tests share one running backend but count on a clean slate: several expect exactly one
// company after a single registration, and the first expects setup to be still required. Rows left
// over from another test would break those counts.
class ApiBackend : public ApiFixture {
  protected:
    // GoogleTest calls this once before the first test of the suite and its counterpart once after
    // the last, so starting the program and the cluster is paid for once. A test that replaces the
    // running process must therefore leave a working one behind for those that follow.
    static void SetUpTestSuite() { start_backend(); }
    static void TearDownTestSuite() { stop_backend(); }
};

TEST_F(ApiBackend, SignInRoundTrip) {
    // This has to be asked before the registration below: the same question is put again after it,
    // and the answer must have flipped to false.
    EXPECT_EQ(get("/auth/status").body["data"]["setup_required"], true);

    const auto reg = post("/auth/register", company("ayse", "Ayse@Example.com"),
                          {{"X-Client-Platform", "desktop"}});
    // A refusal must stop the test here. The lines below index the body as a const object, and
    // looking up an absent key in a const json object is undefined.
    ASSERT_EQ(reg.status, 201) << reg.body.dump();
    const json& signup = reg.body["data"];
    EXPECT_EQ(signup["role"], "OWNER");
    EXPECT_EQ(signup["name"], "Ayşe Yılmaz");
    // The type is tested first because get<std::string>() throws on a value that is not text; the
    // short circuit turns that into a plain failure naming the key.
    for (const auto* key : {"token", "user_id", "company_id"}) {
        EXPECT_TRUE(signup[key].is_string() && !signup[key].get<std::string>().empty()) << key;
    }
    EXPECT_EQ(get("/auth/status").body["data"]["setup_required"], false);

    // By name typed with blanks and capitals, and by e-mail address.
    const auto by_name = post("/auth/login", {{"username", "  AYSE "}, {"password", kPassword}});
    // "  AYSE " only matches the stored "ayse" if the service trims the blanks and folds the case
    // before it looks the name up.
    ASSERT_EQ(by_name.status, 200) << by_name.body.dump();
    const auto by_mail =
        post("/auth/login", {{"username", "ayse@example.com"}, {"password", kPassword}});
    ASSERT_EQ(by_mail.status, 200) << by_mail.body.dump();
    // The test now holds three sessions: from the registration, from the sign-in by name and from
    // the one by address. Only this one, by name, is signed out later; the other two are kept to
    // show that they survive.
    const json& session = by_name.body["data"];
    EXPECT_EQ(session["user_id"], signup["user_id"]);
    EXPECT_EQ(session["company_id"], signup["company_id"]);
    EXPECT_EQ(session["role"], "OWNER");
    EXPECT_EQ(session["name"], "Ayşe Yılmaz");
    const std::string token = session["token"];

    const auto me = get("/auth/me", bearer(token));
    ASSERT_EQ(me.status, 200) << me.body.dump();
    const json& user = me.body["data"];
    EXPECT_EQ(user["id"], signup["user_id"]);
    EXPECT_EQ(user["username"], "ayse");
    EXPECT_EQ(user["email"], "ayse@example.com");
    EXPECT_EQ(user["role"], "OWNER");
    EXPECT_EQ(user["company_id"], signup["company_id"]);
    EXPECT_EQ(user["company_name"], "Altın Kuyumculuk");
    // An absent currency falls back to TRY, as the body tests show, so USD here proves that the
    // value sent with the form was stored.
    EXPECT_EQ(user["base_currency"], "USD");
    EXPECT_EQ(user["is_main"], true);
    EXPECT_EQ(user["email_verified"], true);
    EXPECT_EQ(user["has_password"], true);

    // The shorter session answer has to agree with the full profile on who is signed in and in
    // which role.
    const auto current = get("/auth/session", bearer(token));
    ASSERT_EQ(current.status, 200);
    EXPECT_EQ(current.body["data"]["user_id"], signup["user_id"]);
    EXPECT_EQ(current.body["data"]["role"], "OWNER");

    // Signing out ends that session only.
    EXPECT_EQ(post("/auth/logout", json::object(), bearer(token)).status, 200);
    const auto after = get("/auth/me", bearer(token));
    // The token's signature and expiry are unchanged by signing out, so only a look at the stored
    // session can refuse it. That is why the code is TOKEN_INVALID and not TOKEN_EXPIRED.
    EXPECT_EQ(after.status, 401);
    EXPECT_EQ(after.code(), "TOKEN_INVALID");
    EXPECT_EQ(get("/auth/me", bearer(by_mail.body["data"]["token"])).status, 200);
    EXPECT_EQ(get("/auth/me", bearer(signup["token"])).status, 200);
}

// Setup and registration take the same form, but setup works only while no company exists. The
// token it returns must be usable at once, without a separate sign-in.
TEST_F(ApiBackend, SetupIsForTheFirstCompanyOnly) {
    const auto first = post("/auth/setup", company("kurucu", "kurucu@example.com"));
    ASSERT_EQ(first.status, 201) << first.body.dump();
    EXPECT_EQ(get("/auth/me", bearer(first.body["data"]["token"])).status, 200);

    // Both the name and the address are new, so the 409 cannot come from a duplicate; it can only
    // mean that a company already exists. The same form is then accepted by registration.
    const auto again = post("/auth/setup", company("ikinci", "ikinci@example.com"));
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.code(), "SETUP_ALREADY_COMPLETED");
    // Registration stays open for further companies.
    EXPECT_EQ(post("/auth/register", company("ikinci", "ikinci@example.com")).status, 201);
}

// A table of forms with one fault apiece. The status and code must match, the error must have its
// usual shape, and the database must be left as it was.
TEST_F(ApiBackend, RegistrationFaultsAreTold) {
    // Takes the name and the address that the first two cases then try to use again in other
    // capitals.
    registered("ali", "ali@example.com");
    struct Case {
        const char* what;
        std::string body;
        int status;
        std::string code;
    };
    // Starts from a form that is valid for veli and replaces single fields, so the patched field
    // is the only possible reason for a refusal. Under merge-patch rules a null would remove the
    // field instead of sending null; the cases here pass only text.
    auto with = [](json patch) {
        json body = company("veli", "veli@example.com");
        body.merge_patch(patch);
        return body.dump();
    };
    const std::vector<Case> cases = {
        {"taken name", with({{"username", "ALI"}}), 409, "USERNAME_TAKEN"},
        {"taken e-mail", with({{"email", " ALI@example.COM"}}), 409, "EMAIL_TAKEN"},
        {"bad name", with({{"username", "ali_veli"}}), 400, "INVALID_USERNAME"},
        {"weak password", with({{"password", "kisa"}}), 400, "PASSWORD_TOO_WEAK"},
        {"currency", with({{"base_currency", "BTC"}}), 400, "UNSUPPORTED_BASE_CURRENCY"},
        {"missing fields", R"({"username":"veli"})", 400, "VALIDATION_ERROR"},
        {"not JSON", "{company_name:", 400, "INVALID_JSON"},
        {"JSON array", "[1,2]", 400, "INVALID_JSON"},
    };
    for (const auto& c : cases) {
        // Sent as raw text, because a body such as {company_name: cannot be expressed as a json
        // value.
        const auto a = call("POST", "/api/v1/auth/register", c.body);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(a.code(), c.code) << c.what;
        EXPECT_TRUE(a.body["error"]["message"].is_string()) << c.what;
        EXPECT_TRUE(a.body["error"]["details"].is_array()) << c.what;
    }
    // The one company is ali's: no refused form left a company behind, not even those that failed
    // on the user's name or address.
    EXPECT_EQ(sql("SELECT count(*) FROM companies")[0][0].as<int>(), 1);
}

// A caller must not learn from the answer whether a name exists, is deactivated or merely had the
// wrong password, so the whole bodies are compared and not just the codes.
TEST_F(ApiBackend, FailedSignInsAllLookTheSame) {
    registered("sahip", "sahip@example.com");
    registered("pasif", "pasif@example.com");
    // Changed directly in the database, so the account keeps its right password and the inactive
    // flag is the only thing that can refuse it.
    sql("UPDATE users SET is_active = false WHERE username = $1", "pasif");

    // The name sahip fails twice here, which stays below the five failures that lock a name; a
    // fifth would turn the following answer into a 429.
    const std::vector<json> attempts = {
        {{"username", "kimse"}, {"password", kPassword}},        // no such user
        {{"username", "sahip"}, {"password", "Yanlis#Sifre1"}},  // wrong password
        {{"username", "pasif"}, {"password", kPassword}},        // deactivated
        {{"username", "sahip"}, {"password", ""}},
    };
    std::optional<std::string> first_body;
    for (const auto& attempt : attempts) {
        const auto a = post("/auth/login", attempt);
        EXPECT_EQ(a.status, 401) << attempt.dump();
        EXPECT_EQ(a.code(), "INVALID_CREDENTIALS");
        // The first answer becomes the yardstick. It is compared with itself once, and the three
        // later ones are compared with it, message and details included.
        if (!first_body)
            first_body = a.body.dump();
        EXPECT_EQ(a.body.dump(), *first_body);
    }
}

// Follows the failure count of a name past its limit: five wrong passwords are answered normally
// and the sixth attempt meets the lock, whatever password it brings.
TEST_F(ApiBackend, TheFifthFailureLocksTheNameForAQuarterHour) {
    registered("hedef", "hedef@example.com");
    // As the sign-in screen counts: five failures, each told as such.
    for (int i = 0; i < 5; ++i) {
        // The fifth failure sets the lock but is itself still answered 401; the 429 appears from
        // the next attempt on.
        const auto a = post("/auth/login", {{"username", "hedef"}, {"password", "Yanlis#1x"}});
        EXPECT_EQ(a.status, 401);
        EXPECT_EQ(a.code(), "INVALID_CREDENTIALS");
    }
    // Then even the right password is refused, with the time left.
    const auto paused = post("/auth/login", {{"username", "hedef"}, {"password", kPassword}});
    EXPECT_EQ(paused.status, 429);
    EXPECT_EQ(paused.code(), "TOO_MANY_ATTEMPTS");
    // atoi gives 0 for an empty or non-numeric header, so a missing Retry-After fails the lower
    // bound below.
    const int retry_after = std::atoi(paused.header("Retry-After").c_str());
    // The header counts in seconds, so the value must lie above 840 and not exceed 900. The minute
    // of slack covers the time that passes between the fifth failure and this request.
    EXPECT_GT(retry_after, 14 * 60);
    EXPECT_LE(retry_after, 15 * 60);
    // The same name typed differently is the same name.
    EXPECT_EQ(post("/auth/login", {{"username", " HEDEF "}, {"password", kPassword}}).status, 429);
    // A name that does not exist is paused the same way, and other names are not touched.
    for (int i = 0; i < 5; ++i)
        post("/auth/login", {{"username", "yok"}, {"password", "x"}});
    // Had only existing names been locked, the sixth answer would have been a 401 and would have
    // told the caller that nobody is called yok.
    EXPECT_EQ(post("/auth/login", {{"username", "yok"}, {"password", "x"}}).status, 429);
    // By now ten failures have come from this same client on loopback. That diger still signs in
    // shows that the count goes by name and not by where the request comes from.
    registered("diger", "diger@example.com");
    EXPECT_EQ(post("/auth/login", {{"username", "diger"}, {"password", kPassword}}).status, 200);
}

// The backend runs with neither mail nor Google set up. The flows that depend on them must answer
// with a code of their own instead of failing halfway or pretending to have worked.
TEST_F(ApiBackend, WithoutMailOrGoogleTheFlowsSaySo) {
    const json owner = registered("sahip", "sahip@example.com");
    // Nothing can confirm an address here, so nothing is asked of the user.
    const auto me = get("/auth/me", bearer(owner["token"]));
    EXPECT_EQ(me.body["data"]["email_verified"], true);
    EXPECT_EQ(me.body["data"]["google_linked"], false);
    const auto resend = post("/auth/resend-verify", json::object(), bearer(owner["token"]));
    // Asking for another confirmation mail is not an error here: the answer is a success that says
    // nothing was sent.
    EXPECT_EQ(resend.status, 200);
    EXPECT_EQ(resend.body["data"]["sent"], false);

    struct Case {
        std::string path;
        json body;
        int status;
        std::string code;
    };
    // PKCE asks for a verifier of 43 to 128 characters. With 64 the form is valid, so the 503 must
    // come from the missing configuration and not from a fault in the field.
    const std::string verifier(64, 'a');
    for (const auto& c : std::vector<Case>{
             // The same answer for every address, known or not.
             {"/auth/forgot-password",
              {{"email", "sahip@example.com"}},
              503,
              "PASSWORD_RESET_UNAVAILABLE"},
             {"/auth/forgot-password",
              {{"email", "kimse@example.com"}},
              503,
              "PASSWORD_RESET_UNAVAILABLE"},
             {"/auth/google-desktop-exchange",
              {{"code", "c"},
               {"code_verifier", verifier},
               {"redirect_uri", "http://127.0.0.1:1/cb"}},
              503,
              "GOOGLE_NOT_CONFIGURED"},
             {"/auth/google-login", {{"id_token", "t"}}, 503, "GOOGLE_NOT_CONFIGURED"},
             {"/auth/google-register",
              {{"id_token", "t"}, {"company_name", "Şirket"}},
              503,
              "GOOGLE_NOT_CONFIGURED"},
         }) {
        // None of these requests carries a token: they belong to people who are not signed in yet.
        const auto a = post(c.path, c.body);
        EXPECT_EQ(a.status, c.status) << c.path;
        EXPECT_EQ(a.code(), c.code) << c.path;
    }
}

// Collects nine ways in which a token can be unacceptable and tries them on three routes, 27
// requests in all. Each must be refused with 401 and with the code that tells a client whether to
// sign in or just renew.
TEST_F(ApiBackend, TokensThatMustNotPass) {
    const json signup = registered("sahip", "sahip@example.com");
    const std::string token = signup["token"];
    // A token is three parts joined by dots, and this cuts out the middle one. For "aa.bbb.cc" the
    // dots are at 2 and 6, so it takes 6 - 2 - 1 = 3 characters from position 3, "bbb".
    const auto payload = brenvika::auth::base64url_decode(
        token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1));
    ASSERT_TRUE(payload);
    const json claims = json::parse(*payload);

    const std::int64_t now = std::time(nullptr);
    // Signs a token for the real user and company, so that only the key, the session or the expiry
    // differs from a good one and the case shows which check refused it. The time now - 100 lies
    // before the expiry even in the expired case, which ends at now - 1.
    const auto sign = [&](const std::string& secret, std::string session_id, std::int64_t exp) {
        return brenvika::auth::TokenSigner(secret).sign({claims["sub"].get<std::string>(),
                                                         claims["cid"].get<std::string>(), "OWNER",
                                                         std::move(session_id), now - 100, exp});
    };
    // The running server's own key. Tokens signed with it pass the signature check and are
    // refused, if at all, by a later one.
    const std::string& secret = backend_->options.jwt_secret;
    const std::string sid = claims["sid"];

    // Sign-outs and deactivation are done to a second user, so that the first one's session is
    // still good for the last check of the test.
    const json other = registered("ikinci", "ikinci@example.com");
    const std::string revoked =
        post("/auth/login", {{"username", "ikinci"}, {"password", kPassword}})
            .body["data"]["token"];
    // This has to happen before the user is deactivated below. Afterwards the sign-out itself
    // would be refused with 401, as the last case of the table shows for that route.
    ASSERT_EQ(post("/auth/logout", json::object(), bearer(revoked)).status, 200);

    const std::string deactivated =
        post("/auth/login", {{"username", "ikinci"}, {"password", kPassword}})
            .body["data"]["token"];
    // The token above was issued while the user was active, and nothing in it changes now. It can
    // be refused only if the user's state is looked up when the request comes in.
    sql("UPDATE users SET is_active = false WHERE username = $1", "ikinci");

    std::string tampered = token;
    // Flips the lowest bit of the fifth character of the payload. The length and the dots stay as
    // they were, so the token still splits into three parts but no longer fits its signature.
    tampered[token.find('.') + 5] ^= 1;

    struct Case {
        const char* what;
        httplib::Headers headers;
        std::string code;
    };
    // Three codes are kept apart: UNAUTHORIZED when no header was sent, TOKEN_EXPIRED when a
    // properly signed token has run out, and TOKEN_INVALID for the rest, without saying what was
    // wrong.
    const std::vector<Case> cases = {
        {"no header", {}, "UNAUTHORIZED"},
        {"other scheme", {{"Authorization", "Basic " + token}}, "TOKEN_INVALID"},
        {"garbage", bearer("not.a.token"), "TOKEN_INVALID"},
        {"payload changed", bearer(tampered), "TOKEN_INVALID"},
        {"other key", bearer(sign(std::string(64, 'z'), sid, now + 3600)), "TOKEN_INVALID"},
        {"expired", bearer(sign(secret, sid, now - 1)), "TOKEN_EXPIRED"},
        {"no such session",
         bearer(sign(secret, "0b1c2d3e-0000-4000-8000-000000000000", now + 3600)), "TOKEN_INVALID"},
        {"signed out", bearer(revoked), "TOKEN_INVALID"},
        {"user deactivated", bearer(deactivated), "TOKEN_INVALID"},
    };
    for (const auto& c : cases) {
        // Sign-out is among the routes because some of the refused tokens name the real session. A
        // handler that ended the session before checking the token would be caught by the final
        // request of this test.
        for (const auto& [method, path] :
             {std::pair{"GET", "/auth/me"}, std::pair{"GET", "/auth/session"},
              std::pair{"POST", "/auth/logout"}}) {
            const auto a = call(
                method, std::string("/api/v1") + path,
                std::string(method) == "POST" ? std::optional<std::string>("{}") : std::nullopt,
                c.headers);
            EXPECT_EQ(a.status, 401) << c.what << " " << path;
            EXPECT_EQ(a.code(), c.code) << c.what << " " << path;
        }
    }
    // None of that touched the real session.
    EXPECT_EQ(get("/auth/me", bearer(token)).status, 200);
    (void)other;
}

// X-Active-Company names the branch in view: the user's own company or one of its branches.
TEST_F(ApiBackend, TheBranchInViewIsTheCompanysOwn) {
    // Two unrelated companies, so that a branch can be tried both by its own parent and by a
    // stranger.
    const json owner = registered("sahip", "sahip@example.com");
    const json other = registered("baska", "baska@example.com");
    const std::string own = owner["company_id"];
    // The branch is written straight into the table. What makes it one is parent_company_id, which
    // points to the owner's company; the id comes back as text, ready for use in the header.
    const std::string branch = sql("INSERT INTO companies (name, base_currency, parent_company_id) "
                                   "VALUES ('Şube', 'USD', $1) RETURNING id::text",
                                   own)[0][0]
                                   .as<std::string>();
    struct Case {
        const char* what;
        std::string scope;
        int status;
    };
    // An id of a foreign company and a text that is no id at all get the same 403, so the answer
    // does not tell which ids exist. The second must also not surface as a database error.
    for (const auto& c : std::vector<Case>{
             {"none", "", 200},
             {"own company", own, 200},
             {"own branch", branch, 200},
             {"another company", other["company_id"], 403},
             {"not an id", "x' OR '1'='1", 403},
         }) {
        // A fresh set of headers for every case. The header container allows several entries of
        // one name, so a shared one would still carry the value of the case before.
        auto headers = bearer(owner["token"]);
        if (!c.scope.empty())
            headers.emplace("X-Active-Company", c.scope);
        const auto a = get("/auth/me", headers);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body.dump();
        if (c.status == 403) {
            EXPECT_EQ(a.code(), "FORBIDDEN") << c.what;
        }
    }
    // The other company cannot look into this one's branch either.
    auto headers = bearer(other["token"]);
    // The same branch that its own parent was just allowed to view.
    headers.emplace("X-Active-Company", branch);
    EXPECT_EQ(get("/auth/me", headers).status, 403);
}

// Covers both halves of CORS: the preflight a browser sends before the real request, and the grant
// on the real answer. An origin that is not on the list gets neither.
TEST_F(ApiBackend, CorsOnlyForListedOrigins) {
    const auto allowed =
        call("OPTIONS", "/api/v1/auth/login", std::nullopt,
             {{"Origin", kOrigin},
              {"Access-Control-Request-Method", "POST"},
              {"Access-Control-Request-Headers", "content-type,x-client-platform"}});
    EXPECT_EQ(allowed.status, 204);
    // The origin is echoed exactly, not answered with a wildcard, and the requested headers come
    // back as they were asked for.
    EXPECT_EQ(allowed.header("Access-Control-Allow-Origin"), kOrigin);
    EXPECT_NE(allowed.header("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    EXPECT_EQ(allowed.header("Access-Control-Allow-Headers"), "content-type,x-client-platform");

    const auto denied =
        call("OPTIONS", "/api/v1/auth/login", std::nullopt,
             {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}});
    EXPECT_EQ(denied.status, 403);
    EXPECT_EQ(denied.code(), "ORIGIN_NOT_ALLOWED");
    // The missing grant is what makes a browser withhold the answer from the page; the 403 and its
    // code are for whoever reads the exchange.
    EXPECT_EQ(denied.header("Access-Control-Allow-Origin"), "");

    // Plain answers: the grant for a listed origin; any other origin is refused before a route
    // runs, health included.
    for (const auto& origin :
         {std::string("https://vost.localhost"), std::string("http://evil.example")}) {
        const bool listed = origin != "http://evil.example";
        const auto status = get("/auth/status", {{"Origin", origin}});
        EXPECT_EQ(status.status, listed ? 200 : 403);
        EXPECT_EQ(status.header("Access-Control-Allow-Origin"), listed ? origin : "");
        // The health route lies outside /api/v1, so it is tried separately to show that the origin
        // check covers it too.
        const auto health = call("GET", "/health", std::nullopt, {{"Origin", origin}});
        EXPECT_EQ(health.status, listed ? 200 : 403);
        EXPECT_EQ(health.header("Access-Control-Allow-Origin"), listed ? origin : "");
    }
}

// Errors from the router and from the server's size limit must have the same JSON shape as those
// of a handler, so that a client needs one way of reading them.
TEST_F(ApiBackend, EveryAnswerIsInTheEnvelope) {
    const auto health = call("GET", "/health");
    EXPECT_EQ(health.status, 200);
    // The health answer has its fields at the top level and not under data; either of the two
    // marks is enough.
    EXPECT_TRUE(health.body["service"] == "vost" || health.body["status"] == "ok");

    struct Case {
        std::string method, path;
        int status;
        std::string code;
    };
    // A path nobody knows is 404, a known path with the wrong method 405, and a route without a
    // handler 501 even with no token. The 401 rows show that a route was found: the trailing slash
    // in /4/ does not matter. In a%2Fb the encoded slash stays inside one segment, so the row
    // still reaches the product-kinds route, and the query string plays no part in the match.
    const std::vector<Case> cases = {
        {"GET", "/api/v1/no/such/thing", 404, "NOT_FOUND"},
        {"GET", "/", 404, "NOT_FOUND"},
        {"GET", "/api/v2/auth/me", 404, "NOT_FOUND"},
        {"GET", "/api/v1/auth/login", 405, "METHOD_NOT_ALLOWED"},
        {"GET", "/api/v1/accounts/top", 401, "UNAUTHORIZED"},
        {"DELETE", "/api/v1/product-kinds/a%2Fb?cascade=1", 501, "NOT_IMPLEMENTED"},
        {"PUT", "/api/v1/lookup/transaction-types/4/", 401, "UNAUTHORIZED"},
        {"PATCH", "/api/v1/product-kinds/9", 501, "NOT_IMPLEMENTED"},
        {"GET", "/api/v1/notification-preferences", 401, "UNAUTHORIZED"},
    };
    for (const auto& c : cases) {
        const auto a = call(c.method, c.path,
                            c.method == "GET" ? std::nullopt : std::optional<std::string>("{}"));
        EXPECT_EQ(a.status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(a.code(), c.code) << c.method << " " << c.path;
        EXPECT_TRUE(a.body["error"]["message"].is_string());
        EXPECT_TRUE(a.body["error"]["details"].is_array());
        // rfind with position 0 looks for the prefix at the start only, which leaves room for a
        // charset after the type.
        EXPECT_EQ(a.header("Content-Type").rfind("application/json", 0), 0u);
    }
    // 17 MiB of blanks. Had they been read as a form the answer would be a 400, so the 413 shows
    // that the size is judged first.
    const auto too_big = call("POST", "/api/v1/auth/login", std::string(17 * 1024 * 1024, ' '));
    EXPECT_EQ(too_big.status, 413);
    EXPECT_EQ(too_big.code(), "PAYLOAD_TOO_LARGE");
}

// Text that would do damage if pasted into SQL or a format string is stored, read back and used
// for signing in. It must behave as plain text throughout.
TEST_F(ApiBackend, HostileTextIsStoredLiterally) {
    const std::string company_name = "x'); DROP TABLE users; --";
    const std::string owner = "Robert\"); DELETE FROM sessions; -- \\ $1 %s";
    // Apostrophe and plus sign are legal before the @ of an address, so this one has to be
    // accepted and returned unchanged.
    json body = company("temiz", "o'hara+x@example.com", company_name);
    body["owner_name"] = owner;
    const auto reg = post("/auth/register", body);
    ASSERT_EQ(reg.status, 201) << reg.body.dump();

    const auto me = get("/auth/me", bearer(reg.body["data"]["token"]));
    ASSERT_EQ(me.status, 200);
    // Compared with what was sent, character for character: escaping that altered the text would
    // fail here as surely as a statement that ran.
    EXPECT_EQ(me.body["data"]["company_name"], company_name);
    EXPECT_EQ(me.body["data"]["name"], owner);
    EXPECT_EQ(me.body["data"]["email"], "o'hara+x@example.com");

    // The three names differ from temiz and from one another, so these failures do not add up to a
    // lock on the real name, which signs in at the end.
    for (const auto* identity :
         {"' OR '1'='1", "temiz' --", "temiz'; UPDATE users SET is_active=false; --"}) {
        const auto a = post("/auth/login", {{"username", identity}, {"password", "' OR '1'='1"}});
        EXPECT_EQ(a.status, 401) << identity;
    }
    // A NUL must not cut a name short on its way to the database.
    const auto cut =
        post("/auth/login", {{"username", std::string("temiz\0x", 7)}, {"password", kPassword}});
    // Cut at the NUL, the name would be "temiz", and with the right password the answer would have
    // been 200.
    EXPECT_EQ(cut.status, 400);
    EXPECT_EQ(cut.code(), "VALIDATION_ERROR");
    // The length is given explicitly because a string built from the bare literal would end after
    // "Ad" and the NUL would never be sent.
    json with_nul = company("nul", "nul@example.com", std::string("Ad\0; DROP", 10));
    const auto refused = post("/auth/register", with_nul);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.code(), "VALIDATION_ERROR");
    // One query for each attack: the company still has its odd name, the users table still exists
    // and its one user is still active.
    EXPECT_EQ(sql("SELECT name FROM companies")[0][0].as<std::string>(), company_name);
    EXPECT_EQ(sql("SELECT count(*) FROM users WHERE is_active")[0][0].as<int>(), 1);
    EXPECT_EQ(post("/auth/login", {{"username", "temiz"}, {"password", kPassword}}).status, 200);
}

// Eight clients register the same name at the same moment. A check that the name is free, followed
// by a separate insert, could let several through; exactly one may win, and the others must get
// the ordinary refusal.
TEST_F(ApiBackend, ConcurrentRegistrationsOfOneNameYieldOneCompany) {
    constexpr int kRacers = 8;
    std::atomic<int> created{0}, taken{0};
    std::vector<std::thread> racers;
    for (int i = 0; i < kRacers; ++i) {
        // The index is copied because the loop goes on changing it while the thread runs. It gives
        // every racer its own address, yaris0 to yaris7, so that the name is the only thing they
        // collide on.
        racers.emplace_back([&, i] {
            const auto a = post("/auth/register",
                                company("yaris", "yaris" + std::to_string(i) + "@example.com"));
            // Any other answer, such as a 500 from a database conflict, is counted nowhere and
            // leaves the second total below 7.
            if (a.status == 201)
                ++created;
            if (a.status == 409 && a.code() == "USERNAME_TAKEN")
                ++taken;
        });
    }
    // The threads use the counters and the fixture by reference, so all must have ended before the
    // totals are read. A thread destroyed while still joinable would also end the whole program.
    for (auto& t : racers)
        t.join();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(taken, kRacers - 1);
    // A loser that got as far as inserting its company must have taken it back, or there would be
    // companies without an owner.
    EXPECT_EQ(sql("SELECT count(*) FROM companies")[0][0].as<int>(), 1);
}

TEST_F(ApiBackend, RestartKeepsDataAndSessions) {
    const json signup = registered("kalici", "kalici@example.com");
    // The old process has to be gone first, as the new one is started with the same options and so
    // wants the same port.
    backend_->api->kill();
    auto again = ApiServer::start(backend_->options);  // applies the schema once more
    ASSERT_TRUE(again) << again.error();
    // Handed to the shared backend so that the requests below and the later tests talk to the live
    // process. The signing key is unchanged too, which is why the old token still verifies.
    backend_->api = std::move(*again);
    EXPECT_EQ(get("/auth/me", bearer(signup["token"])).status, 200);
    EXPECT_EQ(post("/auth/login", {{"username", "kalici"}, {"password", kPassword}}).status, 200);
}

TEST_F(ApiBackend, LanModeDecidesTheListeningAddress) {
    // 127.0.0.2 is this machine too, but not the loopback address the default binding uses.
    EXPECT_FALSE(vost::testing::port_accepts("127.0.0.2", backend_->api->port()));

    // Works on a copy with a port of its own, so the suite's server keeps running with its default
    // binding and the two differ only in port and mode.
    auto options = backend_->options;
    options.port = vost::testing::free_port();
    options.lan_mode = true;
    auto lan = ApiServer::start(options);
    ASSERT_TRUE(lan) << lan.error();
    // Sent to the very address that just refused a connection in the default mode; an answer there
    // means that the server listens on more than 127.0.0.1.
    const auto health = call("GET", "/health", std::nullopt, {}, options.port, "127.0.0.2");
    EXPECT_EQ(health.status, 200);
}

// If two copies could listen on one port, requests would be spread between them unpredictably. The
// second must give up and say so, while the first carries on.
TEST_F(ApiBackend, ASecondCopyCannotShareThePort) {
    // Apart from the occupied port these are the settings of the running copy, so the port is the
    // only reason left for the start to fail.
    const auto env = vost::testing::environment_with({
        {"API_PORT", std::to_string(backend_->api->port())},
        {"JWT_SECRET", backend_->options.jwt_secret},
        {"DATABASE_URL", backend_->pg->dsn()},
    });
    const std::string log = backend_->pg->dir() + "/second-copy.log";
    auto second = vost::testing::ChildProcess::spawn({{BRENVIKA_API_EXE}, env, log});
    ASSERT_TRUE(second);
    const auto status = second->wait_for(20s);
    ASSERT_TRUE(status) << "a second copy kept running on a port already in use";
    // WEXITSTATUS means something only after a normal exit, hence the order. Status 1 stands for a
    // failed start here, while unusable settings end with 2 in the last test.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    EXPECT_NE(read_file(log).find("cannot listen"), std::string::npos);
    EXPECT_EQ(get("/auth/status").status, 200);
}

// Produces the traffic most likely to leak: a registration, a good and a bad sign-in, and requests
// with a good and a spoilt token. Then it searches the server's log for the secrets that were
// used.
TEST_F(ApiBackend, LogHoldsNoPasswordsOrTokens) {
    const json signup = registered("gizli", "gizli@example.com");
    const std::string login_token =
        post("/auth/login", {{"username", "gizli"}, {"password", kPassword}}).body["data"]["token"];
    post("/auth/login", {{"username", "gizli"}, {"password", "Baska#Sifre7"}});
    get("/auth/me", bearer(login_token));
    get("/auth/me", bearer(login_token + "x"));

    const std::string log = read_file(backend_->options.log_path);
    // Guards the checks below: in an empty or wrong file no secret would be found either, and the
    // test would pass without proving anything.
    ASSERT_NE(log.find("/auth/login"), std::string::npos) << "the log is not the one written";
    for (const std::string& secret :
         {kPassword, std::string("Baska#Sifre7"), login_token, signup["token"].get<std::string>(),
          backend_->options.jwt_secret}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    // Nor a token's signature alone.
    EXPECT_EQ(log.find(login_token.substr(login_token.rfind('.') + 1)), std::string::npos);
}

// A setting that is missing or unusable must end the program before it serves anything, with a
// message that names the setting.
TEST_F(ApiBackend, BadSettingsStopTheProgram) {
    struct Case {
        const char* what;
        // An empty optional marks a variable that is to be absent, which is different from one set
        // to an empty text.
        std::map<std::string, std::optional<std::string>> env;
        std::string said;
    };
    // Also searched for in the output below: the complaint about a short secret must not print the
    // secret.
    const std::string short_secret = "kisa-gizli-anahtar";
    const std::vector<Case> cases = {
        {"no secret", {{"JWT_SECRET", std::nullopt}}, "JWT_SECRET"},
        {"short secret", {{"JWT_SECRET", short_secret}}, "JWT_SECRET is too short"},
        {"no database", {{"DATABASE_URL", std::nullopt}}, "DATABASE_URL"},
        {"bad port", {{"API_PORT", "http"}}, "API_PORT"},
    };
    for (const auto& c : cases) {
        // Complete, working settings to start from; the case then overwrites or removes one of
        // them, so there is a single fault to report.
        std::map<std::string, std::optional<std::string>> env = {
            {"API_PORT", std::to_string(vost::testing::free_port())},
            {"JWT_SECRET", backend_->options.jwt_secret},
            {"DATABASE_URL", backend_->pg->dsn()},
        };
        for (const auto& [k, v] : c.env)
            env[k] = v;
        const std::string log = backend_->pg->dir() + "/bad-settings.log";
        // All cases write to the same file name. Without this, text from an earlier run could
        // satisfy a later search: "JWT_SECRET is too short" also contains "JWT_SECRET". On the
        // first pass there may be nothing to remove, and the result is ignored.
        std::remove(log.c_str());
        auto child = vost::testing::ChildProcess::spawn(
            {{BRENVIKA_API_EXE}, vost::testing::environment_with(env), log});
        ASSERT_TRUE(child);
        const auto status = child->wait_for(10s);
        ASSERT_TRUE(status) << c.what;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << c.what;
        const std::string said = read_file(log);
        // On failure the whole output is shown, since it says what the program complained about
        // instead.
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find(short_secret), std::string::npos);
    }
}

}  // namespace
