// The staff family against the real brenvika-api and PostgreSQL: a member's round trip with
// advances and deductions and the balance summed from them, the archive and the views, search,
// the summary, refused input, another company's ids, and the roles.

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

// Tests of the staff routes, each run as the owner of a company registered in SetUp. Members and
// entries are made through the HTTP routes, while further users are inserted by SQL and then log
// in like anyone else. The helpers act as the owner; a test that needs another caller builds that
// caller's headers and passes them to get, post or call itself.
class Personnel : public ApiFixture {
  protected:
    static void SetUpTestSuite() { start_backend(); }
    static void TearDownTestSuite() { stop_backend(); }

    void SetUp() override {
        ApiFixture::SetUp();
        const auto owner = registered("patron", "patron@example.com");
        company_id_ = owner["company_id"];
        owner_ = bearer(owner["token"]);
    }

    // Adds a user by copying the owner's password hash, so kPassword also logs the new user in.
    // The SELECT yields one row per OWNER of the company, so it relies on there being exactly one.
    // The username and role are joined into the SQL text, so pass plain literals without quotes.
    httplib::Headers user(const std::string& username, const std::string& role) {
        sql("INSERT INTO users (company_id, username, name, role, password_hash, email_verified) "
            "SELECT company_id, '" +
            username + "', 'Kullanıcı', '" + role +
            "', password_hash, true FROM users WHERE company_id = '" + company_id_ +
            "' AND role = 'OWNER'");
        const auto a = post("/auth/login", {{"username", username}, {"password", kPassword}});
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return bearer(a.body["data"]["token"]);
    }

    // Uses EXPECT because the ASSERT macros need a function returning void. A failed creation is
    // therefore reported here, but the test goes on with whatever id came back, possibly an empty
    // one.
    std::string member(const json& body) {
        const auto a = post("/personnel", body, owner_);
        EXPECT_EQ(a.status, 201) << a.body.dump();
        return a.body["data"].value("id", "");
    }

    // Hands back the whole answer instead of checking it, so the caller can assert the status and
    // read the new entry's id.
    Answer entry(const std::string& id, const json& body) {
        return post("/personnel/" + id + "/advances", body, owner_);
    }

    // Keeps the order of the answer, so comparing the result checks the sorting as well as the
    // contents.
    static std::vector<std::string> names(const Answer& a) {
        std::vector<std::string> out;
        for (const auto& m : a.body["data"])
            out.push_back(m["name"]);
        return out;
    }

    std::string company_id_;
    httplib::Headers owner_;
};

TEST_F(Personnel, MemberRoundTripWithItsAdvancesAndBalance) {
    // The spaces around the name are deliberate: the read below expects them trimmed. No notes are
    // sent, and they must come back as null.
    const auto id = member({{"name", "  Mehmet Usta "},
                            {"role", "CRAFTSMAN"},
                            {"phone", "+905321112233"},
                            {"weekly_salary_try", 5000}});
    const auto got = get("/personnel/" + id, owner_);
    ASSERT_EQ(got.status, 200) << got.body.dump();
    const auto& p = got.body["data"]["personnel"];
    EXPECT_EQ(p["name"], "Mehmet Usta");
    EXPECT_EQ(p["role"], "CRAFTSMAN");
    EXPECT_TRUE(p["notes"].is_null());
    EXPECT_EQ(p["weekly_salary_try"].get<double>(), 5000);
    EXPECT_EQ(p["is_active"], true);

    // Three entries follow, dated 1, 2 and 2 March: an advance of 100, a deduction of 30.5 and an
    // advance of 20.
    ASSERT_EQ(entry(id, {{"amount", 100}, {"type", "ADVANCE"}, {"date", "2025-03-01"}}).status,
              201);
    // The amount goes in as text here and as a number in the other entries; both forms must be
    // accepted.
    const auto ded = entry(
        id, {{"amount", "30.5"}, {"type", "DEDUCTION"}, {"notes", "Mart"}, {"date", "2025-03-02"}});
    ASSERT_EQ(ded.status, 201) << ded.body.dump();
    // The same day: the later entry is the newer one.
    ASSERT_EQ(entry(id, {{"amount", 20}, {"type", "ADVANCE"}, {"date", "2025-03-02"}}).status, 201);

    // Newest day first, and within a day the later entry first, so the amounts read 20, 30.5, 100.
    const auto list = get("/personnel/" + id + "/advances", owner_);
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.body["data"].size(), 3u);
    EXPECT_EQ(list.body["data"][0]["amount"].get<double>(), 20);
    EXPECT_EQ(list.body["data"][1]["type"], "DEDUCTION");
    EXPECT_EQ(list.body["data"][1]["notes"], "Mart");
    EXPECT_EQ(list.body["data"][2]["date"], "2025-03-01");

    auto balance = get("/personnel/" + id, owner_).body["data"]["balance"];
    // Advances are 100 + 20 = 120 and deductions 30.5, so the net is 120 - 30.5 = 89.5.
    EXPECT_DOUBLE_EQ(balance["total_advances"].get<double>(), 120);
    EXPECT_DOUBLE_EQ(balance["total_deductions"].get<double>(), 30.5);
    EXPECT_DOUBLE_EQ(balance["net"].get<double>(), 89.5);

    // An edit without a date keeps the entry's day; a deleted entry leaves the balance.
    const std::string ded_id = ded.body["data"]["id"];
    // Raises the deduction from 30.5 to 50 and leaves out both the date and the notes. The two are
    // treated differently: the date is kept, the notes are cleared.
    const auto edited = call("PUT", "/api/v1/personnel/" + id + "/advances/" + ded_id,
                             json{{"amount", 50}, {"type", "DEDUCTION"}}.dump(), owner_);
    ASSERT_EQ(edited.status, 200) << edited.body.dump();
    EXPECT_EQ(edited.body["data"]["date"], "2025-03-02");
    // An entry without notes lacks the key altogether, whereas a member without notes carries a
    // null.
    EXPECT_FALSE(edited.body["data"].contains("notes"));
    // The list is newest first, so index 2 is the advance of 100 from 1 March.
    const std::string first_id = list.body["data"][2]["id"];
    ASSERT_EQ(
        call("DELETE", "/api/v1/personnel/" + id + "/advances/" + first_id, std::nullopt, owner_)
            .status,
        204);
    balance = get("/personnel/" + id, owner_).body["data"]["balance"];
    // What remains is an advance of 20 and a deduction of 50: 20 - 50 = -30. The net may go below
    // zero.
    EXPECT_DOUBLE_EQ(balance["net"].get<double>(), -30);

    const auto wage = call("PUT", "/api/v1/personnel/" + id + "/weekly-salary",
                           json{{"salary_try", "5500.25"}}.dump(), owner_);
    ASSERT_EQ(wage.status, 204) << wage.body.dump();
    // This PUT replaces the whole member: the phone number given at creation is left out of the
    // body and must therefore come back as null.
    const auto updated = call(
        "PUT", "/api/v1/personnel/" + id,
        json{{"name", "Mehmet Usta"}, {"role", "STAFF"}, {"weekly_salary_try", 5500.25}}.dump(),
        owner_);
    ASSERT_EQ(updated.status, 200) << updated.body.dump();
    EXPECT_EQ(updated.body["data"]["role"], "STAFF");
    EXPECT_TRUE(updated.body["data"]["phone"].is_null());
}

TEST_F(Personnel, ArchiveViewsSearchAndSummary) {
    // Salaries are 1000 for Ayşe, none for Zeki and 250.5 for Can; the summary sums below rest on
    // these.
    const auto a = member({{"name", "Ayşe"}, {"role", "STAFF"}, {"weekly_salary_try", 1000}});
    member({{"name", "Zeki"}, {"role", "OTHER"}, {"phone", "05551234567"}});
    member({{"name", "Can"},
            {"role", "STAFF"},
            {"notes", "Vitrin SORUMLUSU"},
            {"weekly_salary_try", 250.5}});

    ASSERT_EQ(post("/personnel/" + a + "/deactivate", json::object(), owner_).status, 204);
    using V = std::vector<std::string>;
    // Without a parameter the list holds active members alone, sorted by name: Can comes before
    // Zeki although Zeki was created first.
    EXPECT_EQ(names(get("/personnel", owner_)), (V{"Can", "Zeki"}));
    EXPECT_EQ(names(get("/personnel?active_only=false", owner_)), (V{"Ayşe", "Can", "Zeki"}));
    // Matches "Vitrin SORUMLUSU" in Can's notes, so the search covers notes and ignores case.
    EXPECT_EQ(names(get("/personnel?search=sorumlu", owner_)), (V{"Can"}));
    // Matches digits in the middle of Zeki's phone number, 05551234567.
    EXPECT_EQ(names(get("/personnel?search=1234", owner_)), (V{"Zeki"}));
    // %25 decodes to a single percent sign, which must be searched for literally. Taken as an SQL
    // LIKE wildcard it would match both active members.
    EXPECT_EQ(names(get("/personnel?search=%25", owner_)), (V{}));
    EXPECT_EQ(get("/personnel?active_only=yes", owner_).status, 400);

    auto summary = get("/personnel/summary", owner_).body["data"];
    // Ayşe is archived, so Can and Zeki count; Zeki has no salary and adds nothing to the 250.5.
    EXPECT_EQ(summary["active_personnel_count"], 2);
    EXPECT_DOUBLE_EQ(summary["total_weekly_salary_try"].get<double>(), 250.5);

    ASSERT_EQ(post("/personnel/" + a + "/reactivate", json::object(), owner_).status, 204);
    summary = get("/personnel/summary", owner_).body["data"];
    EXPECT_EQ(summary["active_personnel_count"], 3);
    // Ayşe's salary counts again: 1000 + 250.5 = 1250.5.
    EXPECT_DOUBLE_EQ(summary["total_weekly_salary_try"].get<double>(), 1250.5);
}

TEST_F(Personnel, RefusedInputNamesItsField) {
    const auto id = member({{"name", "Ali"}, {"role", "STAFF"}});
    struct Case {
        std::string path;
        std::string method;
        json body;
        std::string field;
    };
    const std::string adv = "/personnel/" + id + "/advances";
    // Each body is meant to break one rule, so the field named in the answer is unambiguous. Zero
    // is refused as a number and as the text "0.000"; 2025-02-29 has a valid shape but 2025 is not
    // a leap year; OWNER is a role for users, not for staff members.
    const std::vector<Case> cases = {
        {adv, "POST", {{"amount", 0}, {"type", "ADVANCE"}}, "amount"},
        {adv, "POST", {{"amount", "0.000"}, {"type", "ADVANCE"}}, "amount"},
        {adv, "POST", {{"amount", -5}, {"type", "ADVANCE"}}, "amount"},
        {adv, "POST", {{"amount", "abc"}, {"type", "ADVANCE"}}, "amount"},
        {adv, "POST", {{"type", "ADVANCE"}}, "amount"},
        {adv, "POST", {{"amount", 5}, {"type", "LOAN"}}, "type"},
        {adv, "POST", {{"amount", 5}, {"type", "ADVANCE"}, {"date", "2025-13-01"}}, "date"},
        {adv, "POST", {{"amount", 5}, {"type", "ADVANCE"}, {"date", "2025-02-29"}}, "date"},
        {adv, "POST", {{"amount", 5}, {"type", "ADVANCE"}, {"date", "01.03.2025"}}, "date"},
        {"/personnel", "POST", {{"name", "  "}, {"role", "STAFF"}}, "name"},
        {"/personnel", "POST", {{"name", "Veli"}, {"role", "OWNER"}}, "role"},
        {"/personnel",
         "POST",
         {{"name", "Veli"}, {"role", "STAFF"}, {"weekly_salary_try", -1}},
         "weekly_salary_try"},
        {"/personnel/" + id + "/weekly-salary", "PUT", {{"salary_try", "abc"}}, "salary_try"},
        {"/personnel/" + id + "/weekly-salary", "PUT", {{"salary_try", -1}}, "salary_try"},
    };
    for (const auto& c : cases) {
        const auto a = call(c.method, "/api/v1" + c.path, c.body.dump(), owner_);
        EXPECT_EQ(a.status, 400) << c.body.dump();
        // Looks at the first detail alone, so a case whose body broke two rules could fail on
        // their order.
        EXPECT_EQ(a.body["error"]["details"][0]["field"], c.field) << c.body.dump();
    }
    // Refused requests must leave nothing behind: no advance, and no member besides Ali. The
    // counts span the whole tables, not one company, so the test needs them empty at its start.
    EXPECT_EQ(sql("SELECT count(*) FROM personnel_advances")[0][0].as<int>(), 0);
    EXPECT_EQ(sql("SELECT count(*) FROM personnel")[0][0].as<int>(), 1);
}

TEST_F(Personnel, IdsOfAnotherCompanyOrMalformedAreNotFound) {
    const auto mine = member({{"name", "Ali"}, {"role", "STAFF"}});
    const auto e = entry(mine, {{"amount", 10}, {"type", "ADVANCE"}});
    ASSERT_EQ(e.status, 201) << e.body.dump();
    const std::string entry_id = e.body["data"]["id"];
    const auto other = bearer(registered("baska", "baska@example.com")["token"]);

    // A foreign member answers as not found rather than forbidden, so the answer does not reveal
    // that the id exists.
    EXPECT_EQ(get("/personnel/" + mine, other).code(), "PERSONNEL_NOT_FOUND");
    EXPECT_EQ(get("/personnel/" + mine + "/advances", other).status, 404);
    EXPECT_EQ(post("/personnel/" + mine + "/deactivate", json::object(), other).status, 404);
    EXPECT_EQ(
        call("DELETE", "/api/v1/personnel/" + mine + "/advances/" + entry_id, std::nullopt, other)
            .status,
        404);
    // A malformed id gets the same 404 as an unknown one, not a 400 for bad input.
    EXPECT_EQ(get("/personnel/not-a-uuid", owner_).status, 404);
    const auto stranger = member({{"name", "Veli"}, {"role", "STAFF"}});
    // An entry reached through another member of the same company is not that member's.
    const auto wrong = call("PUT", "/api/v1/personnel/" + stranger + "/advances/" + entry_id,
                            json{{"amount", 1}, {"type", "ADVANCE"}}.dump(), owner_);
    EXPECT_EQ(wrong.code(), "PERSONNEL_ADVANCE_NOT_FOUND");
    EXPECT_EQ(get("/personnel", other).body["data"].size(), 0u);
    // The refused DELETE and PUT must not have touched the entry: a deletion would leave a net of
    // 0, the edit a net of 1.
    EXPECT_DOUBLE_EQ(get("/personnel/" + mine, owner_).body["data"]["balance"]["net"].get<double>(),
                     10);
}

TEST_F(Personnel, ViewerReadsButWritesNothingAndCraftsmanSeesNoStaff) {
    const auto id = member({{"name", "Ali"}, {"role", "STAFF"}});
    const auto viewer = user("izleyici", "VIEWER");
    EXPECT_EQ(get("/personnel", viewer).status, 200);
    EXPECT_EQ(get("/personnel/" + id + "/advances", viewer).status, 200);
    // The bodies sent by the viewer are valid, so the 403 comes from the role and not from the
    // input.
    EXPECT_EQ(post("/personnel", {{"name", "X"}, {"role", "STAFF"}}, viewer).status, 403);
    EXPECT_EQ(
        post("/personnel/" + id + "/advances", {{"amount", 5}, {"type", "ADVANCE"}}, viewer).status,
        403);
    EXPECT_EQ(post("/personnel/" + id + "/deactivate", json::object(), viewer).status, 403);
    // Unlike the viewer, a craftsman is refused even the reads.
    const auto craftsman = user("usta", "CRAFTSMAN");
    EXPECT_EQ(get("/personnel", craftsman).status, 403);
    EXPECT_EQ(get("/personnel/summary", craftsman).status, 403);
}

}  // namespace
