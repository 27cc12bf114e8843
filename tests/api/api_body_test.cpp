// The one body reader, through the real router, server and HTTP client: every fault of a body
// answers 400 with a code and the field, for a real route of the service (registration, against
// the real brenvika-api and PostgreSQL) and for a numeric field (the service's own router and
// server in this process, with a route that takes a number: no operation of the service reads
// one yet).

#include <thread>

#include "api_fixture.hpp"
#include "app.hpp"
#include "http/body.hpp"
#include "http/server.hpp"

namespace {

using namespace vost::testing::api;
namespace http = brenvika::http;

// One body that must be refused, with the answer expected for it. The body is kept as raw text
// because some cases are not valid JSON, and the detail code is looked at only when a field is
// named.
struct Bad {
    const char* what;
    std::string body;
    std::string code;                    // of the error
    std::string field;                   // of the detail that must be there; empty: none
    std::string detail = std::string{};  // its code
};

// Shared by all tables of refusals. A failed ASSERT returns from this function only, so the
// caller's loop still goes on to the next case.
void expect_refused(const Answer& a, const Bad& c) {
    EXPECT_EQ(a.status, 400) << c.what << ": " << a.body.dump();
    EXPECT_EQ(a.code(), c.code) << c.what;
    EXPECT_TRUE(a.body["error"]["message"].is_string()) << c.what;
    ASSERT_TRUE(a.body["error"]["details"].is_array()) << c.what;
    // A body that could not be parsed has no field to blame, so those cases end with the checks of
    // the general shape.
    if (c.field.empty())
        return;
    const auto& details = a.body["error"]["details"];
    // Looks for the field by name and not by position, since one body may have several faults: a
    // form holding nothing but company_name also misses the owner, the username and more. A detail
    // without a field counts as an empty name and never matches.
    const auto it = std::find_if(details.begin(), details.end(),
                                 [&](const json& d) { return d.value("field", "") == c.field; });
    ASSERT_NE(it, details.end()) << c.what << ": " << a.body.dump();
    EXPECT_EQ((*it)["code"], c.detail) << c.what;
    EXPECT_FALSE((*it)["message"].get<std::string>().empty()) << c.what;
}

// Runs the registration cases against a backend of its own suite, and builds the forms they send.
class Bodies : public ApiFixture {
  protected:
    static void SetUpTestSuite() { start_backend(); }
    static void TearDownTestSuite() { stop_backend(); }

    // The valid form with fields replaced (null included) or dropped.
    static std::string registration(const json& patch, const std::string& drop = {}) {
        json body = company("veli", "veli@example.com");
        // Assigned key by key because merge_patch would take a null as an order to delete the
        // field, and the cases with null need it to be sent.
        for (const auto& [key, value] : patch.items())
            body[key] = value;
        if (!drop.empty())
            body.erase(drop);
        return body.dump();
    }

    // The form's company name as `levels` arrays one inside the other.
    static std::string nested(int levels) {
        // The object itself is one level as well, so the depth is levels + 1: nested(2) gives
        // {"company_name":[[]]}, three deep.
        return R"({"company_name":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
    }
};

// Separates two kinds of fault. Text that is not a JSON object is INVALID_JSON with no field; an
// object with wrong contents is VALIDATION_ERROR and names the field.
TEST_F(Bodies, RegistrationBodiesThatMustNotPass) {
    // An empty body is read as a form without fields, hence MISSING. In the broken text \xC3
    // announces a second byte that \x28 cannot be, and 1e400 exceeds the largest double, about
    // 1.8e308. The text full of brackets gets past the depth check, so the next fault, the missing
    // owner, is what is reported.
    const std::vector<Bad> cases = {
        {"field missing", registration(json::object(), "username"), "VALIDATION_ERROR", "username",
         "MISSING"},
        {"field null", registration({{"email", nullptr}}), "VALIDATION_ERROR", "email", "MISSING"},
        {"number for text", registration({{"owner_name", 42}}), "VALIDATION_ERROR", "owner_name",
         "WRONG_TYPE"},
        {"object for text", registration({{"password", {{"a", 1}}}}), "VALIDATION_ERROR",
         "password", "WRONG_TYPE"},
        {"optional field of the wrong type", registration({{"base_currency", true}}),
         "VALIDATION_ERROR", "base_currency", "WRONG_TYPE"},
        {"NUL in a text", registration({{"company_name", std::string("Ad\0; DROP", 9)}}),
         "VALIDATION_ERROR", "company_name", "INVALID_CHARACTER"},
        {"escaped NUL", R"({"company_name":"Ad\u0000x","owner_name":"Ayşe Yılmaz","username":"veli",
            "email":"veli@example.com","password":"Kasa#Anahtar9"})",
         "VALIDATION_ERROR", "company_name", "INVALID_CHARACTER"},
        {"empty body", "", "VALIDATION_ERROR", "company_name", "MISSING"},
        {"not an object", "[1,2]", "INVALID_JSON", ""},
        {"a bare text", R"("veli")", "INVALID_JSON", ""},
        {"invalid JSON", "{company_name:", "INVALID_JSON", ""},
        {"broken UTF-8", std::string("{\"company_name\":\"\xC3\x28\"}"), "INVALID_JSON", ""},
        {"a number beyond any double", R"({"company_name":1e400})", "INVALID_JSON", ""},
        // 32 levels are read (the field is then of the wrong type), 33 are not parsed at all.
        {"nested 32 deep", nested(31), "VALIDATION_ERROR", "company_name", "WRONG_TYPE"},
        {"nested 33 deep", nested(32), "INVALID_JSON", ""},
        {"brackets inside a text do not nest",
         R"({"company_name":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[{{{{{{{{{\"[["})",
         "VALIDATION_ERROR", "owner_name", "MISSING"},
    };
    for (const auto& c : cases)
        expect_refused(call("POST", "/api/v1/auth/register", c.body), c);

    // Every fault of one body is told at once, in the order of the form.
    const auto all = call("POST", "/api/v1/auth/register",
                          json{{"company_name", 1}, {"username", false}}.dump());
    // The body sent has two fields of the wrong type and lacks three. The reader must go on after
    // a fault, or only company_name would be listed.
    std::vector<std::string> fields;
    for (const auto& d : all.body["error"]["details"])
        fields.push_back(d["field"]);
    // base_currency is absent as well but optional, so it does not appear.
    EXPECT_EQ(fields, (std::vector<std::string>{"company_name", "owner_name", "username", "email",
                                                "password"}));
    // Has to be counted before the valid registration that follows: up to here no form may have
    // created anything.
    EXPECT_EQ(sql("SELECT count(*) FROM companies")[0][0].as<int>(), 0);

    // null for an optional field is its absence.
    const auto made =
        post("/auth/register", json::parse(registration({{"base_currency", nullptr}})));
    ASSERT_EQ(made.status, 201) << made.body.dump();
    // TRY is what the service falls back to when no currency is given; a null must lead there and
    // not to a refusal.
    EXPECT_EQ(get("/auth/me", bearer(made.body["data"]["token"])).body["data"]["base_currency"],
              "TRY");
}

// The same reader on every route: each body-taking operation of the sign-in family tells the
// field it misses.
TEST_F(Bodies, EveryRouteTellsTheFieldItMisses) {
    // Pairs a route with one field it requires. Only that field is taken out of the body, so the
    // refusal must name it.
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"/auth/login", "password"},
        {"/auth/setup", "company_name"},
        {"/auth/forgot-password", "email"},
        {"/auth/reset-password/verify-code", "code"},
        {"/auth/reset-password", "new_password"},
        {"/auth/recovery-codes/redeem", "username"},
        {"/auth/google-desktop-exchange", "redirect_uri"},
        {"/auth/google-login", "id_token"},
        {"/auth/google-register", "company_name"},
    };
    for (const auto& [path, field] : routes) {
        // One body with values for all the routes in the table, built anew for each because a
        // field is erased from it. 43 characters is the shortest verifier that PKCE allows.
        json body = {{"username", "ayse"},
                     {"email", "a@example.com"},
                     {"code", "123456"},
                     {"token", "t"},
                     {"id_token", "t"},
                     {"password", "x"},
                     {"new_password", "x"},
                     {"company_name", "Şirket"},
                     {"owner_name", "Ayşe"},
                     {"code_verifier", std::string(43, 'v')},
                     {"redirect_uri", "http://127.0.0.1:1/"}};
        body.erase(field);
        // The case keeps only a pointer to the path's text, which is fine as the table outlives
        // the call.
        expect_refused(post(path, body), {path.c_str(), "", "VALIDATION_ERROR", field, "MISSING"});
    }
}

// The service's router and server in this process, with one route that reads a number.
class InProcessServer {
  public:
    explicit InProcessServer(http::Router router)
        : router_(std::move(router)),
          server_(router_, http::CorsPolicy({}), http::ServerLimits{4, 1 << 20}),
          port_(vost::testing::free_port()) {
        // Binding happens here and not in the thread, so the port is already held when the
        // constructor returns. If it fails no thread is started, and the tests notice because the
        // port does not accept. The thread keeps a pointer to this object, which must therefore
        // stay where it is.
        if (server_.bind("127.0.0.1", port_))
            thread_ = std::thread([this] { server_.run(); });
    }
    // The order matters: run() has to be told to end before the thread is joined, or the join
    // would wait forever. After a failed bind there is no thread to join. The server is destroyed
    // only after this body, when nothing uses it any more.
    ~InProcessServer() {
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }
    int port() const { return port_; }

  private:
    // Declared before the server, which is built from it: members are initialised in this order
    // and destroyed in reverse, so the router outlives the server.
    http::Router router_;
    http::Server server_;
    int port_;
    std::thread thread_;
};

TEST(BodyReaderNumbers, OutOfRangeAndWrongTypesAreTold) {
    // The test route is added to the service's own catalogue, so the request is matched among the
    // real routes. It is open to anyone, which spares the test a token and a database.
    http::Router router = brenvika::catalogue_router();
    router.add("POST", "/api/v1/test/weights", "recordWeight", http::Access::anyone(),
               [](const http::Context& c) -> http::Result {
                   struct Weight {
                       std::int64_t grams;
                       std::optional<std::int64_t> pieces;
                       bool tared;
                   };
                   auto form = http::read_body(c.request.body, [](http::BodyReader& b) {
                       // Braces evaluate their parts from left to right, so the fields are read in
                       // the order of the form; with a plain function call that order would not be
                       // fixed.
                       return Weight{b.integer("grams", 1, 1'000'000),
                                     b.optional_integer("pieces", 0, 100), b.boolean("tared")};
                   });
                   if (!form)
                       return std::unexpected(form.error());
                   // -1 stands for an absent count. It lies outside the accepted 0 to 100, so it
                   // cannot be confused with a number that was sent.
                   return http::ok({{"grams", form->grams}, {"pieces", form->pieces.value_or(-1)}});
               });
    // Checked while the router is still here; the next step moves it into the server.
    ASSERT_TRUE(router.check());
    InProcessServer server(std::move(router));
    ASSERT_TRUE(vost::testing::port_accepts("127.0.0.1", server.port()));
    const auto send = [&](const std::string& body) {
        return call_at(server.port(), "POST", "/api/v1/test/weights", body);
    };

    // The limits are tried one step outside: 1000001, 0 and 101. 18446744073709551615 is 2^64 - 1,
    // which fits an unsigned but not a signed 64-bit number. 2^63 as a float is one more than the
    // signed maximum; that maximum rounds up to the same double, so a careless comparison would
    // let it through. A fraction is a wrong type and not a range fault.
    const std::vector<Bad> cases = {
        {"above the range", R"({"grams":1000001,"tared":true})", "VALIDATION_ERROR", "grams",
         "OUT_OF_RANGE"},
        {"below the range", R"({"grams":0,"tared":true})", "VALIDATION_ERROR", "grams",
         "OUT_OF_RANGE"},
        {"negative", R"({"grams":-5,"tared":true})", "VALIDATION_ERROR", "grams", "OUT_OF_RANGE"},
        {"beyond 64 bits", R"({"grams":18446744073709551615,"tared":true})", "VALIDATION_ERROR",
         "grams", "OUT_OF_RANGE"},
        {"beyond 64 bits as a float", R"({"grams":9.3e18,"tared":true})", "VALIDATION_ERROR",
         "grams", "OUT_OF_RANGE"},
        {"exactly 2^63", R"({"grams":9223372036854775808.0,"tared":true})", "VALIDATION_ERROR",
         "grams", "OUT_OF_RANGE"},
        {"fraction", R"({"grams":12.5,"tared":true})", "VALIDATION_ERROR", "grams", "WRONG_TYPE"},
        {"text for a number", R"({"grams":"12","tared":true})", "VALIDATION_ERROR", "grams",
         "WRONG_TYPE"},
        {"optional number out of range", R"({"grams":12,"pieces":101,"tared":true})",
         "VALIDATION_ERROR", "pieces", "OUT_OF_RANGE"},
        {"number for a truth value", R"({"grams":12,"tared":1})", "VALIDATION_ERROR", "tared",
         "WRONG_TYPE"},
        {"missing", R"({"tared":false})", "VALIDATION_ERROR", "grams", "MISSING"},
    };
    for (const auto& c : cases)
        expect_refused(send(c.body), c);

    // A float without a fraction counts as a whole number, in contrast to the 12.5 refused above.
    const auto whole = send(R"({"grams":12.0,"tared":false})");
    ASSERT_EQ(whole.status, 200) << whole.body.dump();
    EXPECT_EQ(whole.body["data"], (json{{"grams", 12}, {"pieces", -1}}));
}

// Weights and amounts must not lose digits on the way through a double. The reader hands on
// decimal text, and this checks that text for several ways of writing the same number.
TEST(BodyReaderNumbers, DecimalsKeepTheirDigitsWhateverNotationTheClientUsed) {
    http::Router router;
    router.add("POST", "/api/v1/test/amounts", "recordAmount", http::Access::anyone(),
               [](const http::Context& c) -> http::Result {
                   auto form = http::read_body(c.request.body, [](http::BodyReader& b) {
                       // The result is text, so the route can return exactly what was read. An
                       // absent field would show up as "absent" instead of passing for a number.
                       return b.optional_decimal("grams", 9).value_or("absent");
                   });
                   if (!form)
                       return std::unexpected(form.error());
                   return http::ok({{"grams", *form}});
               });
    ASSERT_TRUE(router.check());
    InProcessServer server(std::move(router));
    ASSERT_TRUE(vost::testing::port_accepts("127.0.0.1", server.port()));

    // A single expected text serves for both outcomes, as no decimal can look like a fault code.
    struct Case {
        const char* body;
        const char* read;  // the decimal text handed on, or the fault code
    };
    // A browser writes 0.00001 as 1e-5 and 1e21 as 1e+21; the exponent is notation, not size.
    const Case cases[] = {
        {R"({"grams":0.00001})", "0.00001"},   {R"({"grams":1e-5})", "0.00001"},
        {R"({"grams":1.25e-4})", "0.000125"},  {R"({"grams":1.5e3})", "1500"},
        {R"({"grams":12.5})", "12.5"},         {R"({"grams":"0.000001"})", "0.000001"},
        {R"({"grams":1e-7})", "OUT_OF_RANGE"},  // seven decimals
        {R"({"grams":1e21})", "OUT_OF_RANGE"}, {R"({"grams":-1e-5})", "OUT_OF_RANGE"},
    };
    // 1.25e-4 is 125 with its last digit in the sixth place, hence 0.000125, and 1.5e3 becomes
    // 1500 without a point. A number in quotes is accepted too. 1e-7 is refused for its seventh
    // decimal and -1e-5 although its size is acceptable, so negative amounts are out of range.
    for (const auto& c : cases) {
        const auto a = call_at(server.port(), "POST", "/api/v1/test/amounts", c.body);
        // A refused body has one field and so one detail to read; its code takes the place of the
        // number in the comparison.
        const std::string read = a.status == 200
                                     ? a.body["data"]["grams"].get<std::string>()
                                     : a.body["error"]["details"][0]["code"].get<std::string>();
        EXPECT_EQ(read, c.read) << c.body << " " << a.body.dump();
    }
}

}  // namespace
