// The printer family against the real brenvika-api and PostgreSQL: configurations keyed by the
// client's UUID, saving again replaces, one default at all times, and bodies that must not pass.

#include <atomic>
#include <chrono>
#include <thread>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

// Ids chosen by the client. Using constants lets a test save the same printer again and address it
// in paths without reading the id from an answer.
const std::string kFront = "7a1c0e52-3d4f-4b8e-9c1a-2f6d8e0b5a71";
const std::string kBack = "c3b2a190-8f7e-4d6c-b5a4-93827160f5e4";
const std::string kCounter = "0d9e8f7a-6b5c-4d3e-a2f1-e0d9c8b7a695";

// A complete body that the service accepts, from which tests change single fields. The dot width
// is a multiple of 8 (576 = 72 * 8), as the service demands, and isDefault is false, so a printer
// that turns up as default was made so by the service or by the test.
json tcp_printer(const std::string& id, const std::string& name) {
    return {{"id", id},
            {"name", name},
            {"connection", {{"type", "tcp"}, {"ip", "192.168.1.50"}, {"port", 9100}}},
            {"codepage", 61},
            {"paperPreset", "80mm"},
            {"dotWidth", 576},
            {"autoCut", true},
            {"feedLines", 0},
            {"isDefault", false},
            {"createdAt", "2026-12-18T04:00:00.000Z"},
            {"fontTemplate", "B"}};
}

// Tests of the printer routes as the owner of one company. Writes go through save or call, and
// listed reads back the names and default flags, so a test can compare the whole state of the
// company's printers after each step.
class Printers : public ApiFixture {
  protected:
    static void SetUpTestSuite() { start_backend(); }
    static void TearDownTestSuite() { stop_backend(); }

    void SetUp() override {
        ApiFixture::SetUp();
        owner_ = bearer(registered("kasa", "kasa@example.com")["token"]);
    }

    // Sends any JSON value as it stands, which also allows a body that is not an object.
    Answer save(const json& config) {
        return call("POST", "/api/v1/printer-configs", config.dump(), owner_);
    }
    // Name and default flag of each stored printer, oldest first.
    std::vector<std::pair<std::string, bool>> listed() {
        const auto a = get("/printer-configs", owner_);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& c : a.body["data"])
            out.emplace_back(c["name"], c["isDefault"]);
        return out;
    }

    httplib::Headers owner_;
};

TEST_F(Printers, SavingTwiceReplacesAndTheFirstBecomesDefault) {
    auto front = tcp_printer(kFront, "Ön Yazıcı");
    // Keys the service does not know are dropped without an error.
    front["unknownKey"] = "dropped";
    const auto saved = save(front);
    ASSERT_EQ(saved.status, 200) << saved.body.dump();
    // The body said false, but a company's first printer becomes the default anyway.
    EXPECT_EQ(saved.body["data"]["isDefault"], true);
    EXPECT_FALSE(saved.body["data"].contains("unknownKey"));

    front["name"] = "Vitrin";
    // The same id with another kind of connection. JSON has no hexadecimal, so the ids travel as
    // 1208 and 514.
    front["connection"] = {{"type", "usb"}, {"vendorId", 0x04B8}, {"productId", 0x0202}};
    ASSERT_EQ(save(front).status, 200);
    const auto a = get("/printer-configs", owner_);
    ASSERT_EQ(a.body["data"].size(), 1u);
    // Compares the whole object, so an ip or port left over from the earlier tcp connection would
    // fail the test.
    EXPECT_EQ(a.body["data"][0]["connection"],
              json({{"type", "usb"}, {"vendorId", 0x04B8}, {"productId", 0x0202}}));
    EXPECT_EQ(a.body["data"][0]["id"], kFront);
    EXPECT_EQ(a.body["data"][0]["fontTemplate"], "B");
}

TEST_F(Printers, ExactlyOneDefaultThroughChoosingAndDeleting) {
    // The first element spells out the pair type, and the other two braces convert to it.
    for (const auto& [id, name] : {std::pair{kFront, "Ön"}, {kBack, "Arka"}, {kCounter, "Tezgâh"}})
        ASSERT_EQ(save(tcp_printer(id, name)).status, 200);
    using L = std::vector<std::pair<std::string, bool>>;
    // All three bodies carry the same createdAt, so that field alone cannot settle this order.
    EXPECT_EQ(listed(), (L{{"Ön", true}, {"Arka", false}, {"Tezgâh", false}}));

    EXPECT_EQ(call("POST", "/api/v1/printer-configs/" + kCounter + "/default", "", owner_).status,
              204);
    // Choosing one default takes the flag from the former one and leaves the order unchanged.
    EXPECT_EQ(listed(), (L{{"Ön", false}, {"Arka", false}, {"Tezgâh", true}}));

    // Saving the default again with isDefault false leaves it the default; true moves it.
    ASSERT_EQ(save(tcp_printer(kCounter, "Tezgâh")).status, 200);
    auto back = tcp_printer(kBack, "Arka");
    back["isDefault"] = true;
    ASSERT_EQ(save(back).status, 200);
    // Saving Arka again replaced it in place: it is still second in the list, not moved to the
    // end.
    EXPECT_EQ(listed(), (L{{"Ön", false}, {"Arka", true}, {"Tezgâh", false}}));

    EXPECT_EQ(call("DELETE", "/api/v1/printer-configs/" + kBack, std::nullopt, owner_).status, 204);
    // Deleting the default passes the flag on, here to Ön, the older of the two printers left.
    EXPECT_EQ(listed(), (L{{"Ön", true}, {"Tezgâh", false}}));

    // One id was valid but has just been deleted, the other is not a UUID at all; both must give
    // the same code.
    for (const auto& missing : {kBack, std::string("yok")}) {
        EXPECT_EQ(call("DELETE", "/api/v1/printer-configs/" + missing, std::nullopt, owner_).code(),
                  "PRINTER_NOT_FOUND");
        EXPECT_EQ(
            call("POST", "/api/v1/printer-configs/" + missing + "/default", "", owner_).code(),
            "PRINTER_NOT_FOUND");
    }
}

// What the other sessions of the company are told, as the service's channel carries it.
class Listener : public pqxx::notification_receiver {
  public:
    // Constructing the receiver makes the connection listen on the channel, so the listener must
    // exist before the first change a test wants to see.
    explicit Listener(pqxx::connection& conn)
        : pqxx::notification_receiver(conn, "brenvika_events") {}
    // Called by libpqxx from within await_notification, on the thread that waits, so payloads
    // needs no lock.
    void operator()(const std::string& payload, int) override {
        payloads.push_back(json::parse(payload));
    }
    std::vector<json> payloads;
};

TEST_F(Printers, EveryChangeTellsTheCompanysOtherSessions) {
    // A connection of the test's own, declared before the listener so that it outlives it.
    // PostgreSQL delivers notifications only to sessions already listening, hence both come before
    // the first save.
    pqxx::connection conn(backend_->pg->dsn());
    Listener listener(conn);
    const auto company =
        sql("SELECT company_id FROM users WHERE username = $1", "kasa")[0][0].as<std::string>();
    ASSERT_EQ(save(tcp_printer(kFront, "Ön")).status, 200);
    ASSERT_EQ(call("POST", "/api/v1/printer-configs/" + kFront + "/default", "", owner_).status,
              204);
    ASSERT_EQ(call("DELETE", "/api/v1/printer-configs/" + kFront, std::nullopt, owner_).status,
              204);
    // A refused change tells nobody.
    EXPECT_EQ(call("DELETE", "/api/v1/printer-configs/" + kFront, std::nullopt, owner_).status,
              404);
    // Notifications arrive asynchronously, so the test waits for the three expected ones in slices
    // of 0.1 seconds, for about 5 seconds at the longest.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (listener.payloads.size() < 3 && std::chrono::steady_clock::now() < deadline)
        conn.await_notification(0, 100'000);
    // Waits a little longer after the third, so that a fourth message, such as one for the refused
    // delete, has time to arrive and break the count.
    conn.await_notification(0, 200'000);
    ASSERT_EQ(listener.payloads.size(), 3u);
    for (const auto& p : listener.payloads) {
        EXPECT_EQ(p["kind"], "invalidate");
        EXPECT_EQ(p["company"], company);
        EXPECT_EQ(p["tags"], json::array({"PrinterConfig"}));
    }
}

TEST_F(Printers, ConcurrentDefaultChoicesLeaveOneDefault) {
    const std::vector<std::string> ids = {kFront, kBack, kCounter};
    for (const auto& id : ids)
        ASSERT_EQ(save(tcp_printer(id, "Yazıcı")).status, 200);
    std::vector<std::thread> callers;
    std::atomic<int> refused = 0;
    // Starts 10 rounds of 3 calls, 30 threads in all, competing to set different printers as the
    // default.
    for (int round = 0; round < 10; ++round) {
        for (const auto& id : ids)
            callers.emplace_back([&, id] {
                // Each thread holds its own copy of the id but shares owner_, which it just reads.
                // Failures are counted in an atomic and checked after the joins.
                if (call("POST", "/api/v1/printer-configs/" + id + "/default", "", owner_).status !=
                    204)
                    ++refused;
            });
    }
    // Every thread must be joined before refused and the list are read, and before the vector is
    // destroyed: destroying a joinable std::thread ends the program.
    for (auto& t : callers)
        t.join();
    EXPECT_EQ(refused, 0);
    int defaults = 0;
    // Which printer wins depends on timing, so the number of defaults is checked and not the name.
    for (const auto& [name, is_default] : listed())
        defaults += is_default ? 1 : 0;
    EXPECT_EQ(defaults, 1);
}

TEST_F(Printers, OtherCompaniesAndViewers) {
    ASSERT_EQ(save(tcp_printer(kFront, "Ön")).status, 200);
    const auto other = bearer(registered("vitrin", "vitrin@example.com")["token"]);
    EXPECT_EQ(get("/printer-configs", other).body["data"], json::array());
    EXPECT_EQ(call("DELETE", "/api/v1/printer-configs/" + kFront, std::nullopt, other).code(),
              "PRINTER_NOT_FOUND");

    // A viewer of the first company (same password) reads the printers but changes none.
    sql("INSERT INTO users (company_id, username, name, role, password_hash) "
        "SELECT company_id, 'izleyici', 'İzleyici', 'VIEWER', password_hash FROM users "
        "WHERE username = $1",
        "kasa");
    const auto login = post("/auth/login", {{"username", "izleyici"}, {"password", kPassword}});
    ASSERT_EQ(login.status, 200) << login.body.dump();
    const auto viewer = bearer(login.body["data"]["token"]);
    EXPECT_EQ(get("/printer-configs", viewer).body["data"].size(), 1u);
    // The body is valid and its id is new, so the role is what refuses it.
    EXPECT_EQ(
        call("POST", "/api/v1/printer-configs", tcp_printer(kBack, "Arka").dump(), viewer).status,
        403);
    // No headers at all: a missing login gives 401, where a role without the right gives 403.
    EXPECT_EQ(get("/printer-configs").status, 401);
}

TEST_F(Printers, ConfigurationsThatMustNotPass) {
    // The patch overrides top-level keys of a valid printer; field is the dotted path and code the
    // reason expected among the answer's details.
    struct Bad {
        const char* what;
        json patch;
        std::string field;
        std::string code;
    };
    // Several values sit just past a limit: 65536 is one more than 16 bits hold, and 1208 is 151 *
    // 8, so its size is at fault and not its divisibility, while 580 = 72 * 8 + 4 fails on
    // divisibility. A null createdAt and a blank name both count as MISSING.
    const std::vector<Bad> cases = {
        {"unknown kind",
         {{"connection", {{"type", "BLE"}, {"deviceId", "x"}}}},
         "connection.type",
         "OUT_OF_RANGE"},
        {"kind missing",
         {{"connection", {{"ip", "10.0.0.1"}, {"port", 9100}}}},
         "connection.type",
         "MISSING"},
        {"connection not an object", {{"connection", "tcp"}}, "connection", "WRONG_TYPE"},
        {"port as text",
         {{"connection", {{"type", "tcp"}, {"ip", "1.2.3.4"}, {"port", "9100"}}}},
         "connection.port",
         "WRONG_TYPE"},
        {"port 70000",
         {{"connection", {{"type", "tcp"}, {"ip", "1.2.3.4"}, {"port", 70000}}}},
         "connection.port",
         "OUT_OF_RANGE"},
        {"vendor id beyond 16 bits",
         {{"connection", {{"type", "usb"}, {"vendorId", 65536}, {"productId", 1}}}},
         "connection.vendorId",
         "OUT_OF_RANGE"},
        {"code page 300", {{"codepage", 300}}, "codepage", "OUT_OF_RANGE"},
        {"fractional paper width",
         {{"paperPreset", "custom"}, {"customPaper", {{"paperMm", 79.5}, {"dpi", 203}}}},
         "customPaper.paperMm",
         "WRONG_TYPE"},
        {"dot width not a multiple of 8", {{"dotWidth", 580}}, "dotWidth", "OUT_OF_RANGE"},
        {"dot width beyond 1200", {{"dotWidth", 1208}}, "dotWidth", "OUT_OF_RANGE"},
        {"unknown preset", {{"paperPreset", "A4"}}, "paperPreset", "OUT_OF_RANGE"},
        {"feed lines 13", {{"feedLines", 13}}, "feedLines", "OUT_OF_RANGE"},
        {"autoCut as text", {{"autoCut", "true"}}, "autoCut", "WRONG_TYPE"},
        {"createdAt missing", {{"createdAt", nullptr}}, "createdAt", "MISSING"},
        {"id not a UUID", {{"id", "ble-local"}}, "id", "OUT_OF_RANGE"},
        {"blank name", {{"name", "   "}}, "name", "MISSING"},
        {"font C", {{"fontTemplate", "C"}}, "fontTemplate", "OUT_OF_RANGE"},
    };
    for (const auto& c : cases) {
        auto body = tcp_printer(kFront, "Ön");
        // Replaces whole values instead of merging them, so a patched connection keeps nothing of
        // the original; that is how the case without a type really lacks one.
        for (const auto& [k, v] : c.patch.items())
            body[k] = v;
        const auto a = save(body);
        EXPECT_EQ(a.status, 400) << c.what << ": " << a.body.dump();
        EXPECT_EQ(a.code(), "VALIDATION_ERROR") << c.what;
        const auto& details = a.body["error"]["details"];
        // Searches all details for the pair of field and code, so further details or another order
        // do not matter.
        const auto hit = std::find_if(details.begin(), details.end(), [&](const json& d) {
            return d.value("field", "") == c.field && d.value("code", "") == c.code;
        });
        EXPECT_NE(hit, details.end()) << c.what << ": " << a.body.dump();
    }
    EXPECT_EQ(listed().size(), 0u);
    // A body that is valid JSON but not an object gets a code of its own, before any field is
    // judged.
    EXPECT_EQ(save(json::array()).code(), "INVALID_JSON");
}

}  // namespace
