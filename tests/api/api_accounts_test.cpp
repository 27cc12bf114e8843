// The accounts family against the real brenvika-api and PostgreSQL: the record the form writes
// (an update replaces it), refused forms that save nothing, partner links, archive and delete
// with their refusals, the notification switch, the general note and the dated notes, and who may
// write.

#include <cmath>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

// One backend serves the whole suite, while SetUp registers an owner for each test. Tests act
// through the API as that owner and use SQL for states they set directly: ages of transactions,
// system accounts, visibility of companies and damaged ledgers.
class Accounts : public ApiFixture {
  protected:
    static void SetUpTestSuite() { start_backend(); }
    static void TearDownTestSuite() { stop_backend(); }

    // The base set-up runs first. The helpers that post or count accounts need company_id_ and
    // owner_, so a test cannot use them before this has finished.
    void SetUp() override {
        ApiFixture::SetUp();
        const auto owner = registered("cari", "cari@example.com");
        company_id_ = owner["company_id"];
        owner_ = bearer(owner["token"]);
    }

    // Adds "/api/v1" itself, so callers pass the path from "/accounts" on. The tests that use
    // call() directly, for a request without a body or with raw JSON text, have to write the
    // prefix out.
    static Answer send(const std::string& method, const std::string& path, const json& body,
                       const httplib::Headers& who) {
        return call(method, "/api/v1" + path, body.dump(), who);
    }

    // A new account of the owner's company; its id.
    std::string make(json body) {
        const auto a = post("/accounts", body, owner_);
        // EXPECT and not ASSERT, because a fatal assertion of GoogleTest compiles only in a
        // function that returns void.
        EXPECT_EQ(a.status, 201) << a.body.dump();
        return a.body["data"].value("id", "");
    }

    // Counts the rows in the database rather than through the list, so no filter or page size can
    // hide an account that a refused request left behind.
    long long account_count() {
        return sql("SELECT count(*) FROM accounts WHERE company_id = '" + company_id_ + "'")[0][0]
            .as<long long>();
    }

    // A company of its own (another owner), discoverable or not; its id.
    std::string other_company(const std::string& user, bool discoverable) {
        const auto o = registered(user, user + "@example.com");
        const std::string id = o["company_id"];
        // Written for both values, so the outcome does not depend on what registration sets.
        sql(std::string("UPDATE companies SET discoverable = ") +
                (discoverable ? "true" : "false") + " WHERE id = $1",
            id);
        return id;
    }

    // Adds a second user to the owner's company and logs him in. His password hash is copied from
    // the owner, so the login works because the owner was registered with kPassword. The user name
    // is fixed, and no test calls this twice.
    httplib::Headers viewer() {
        sql("INSERT INTO users (company_id, username, name, role, password_hash, email_verified) "
            "SELECT company_id, 'izleyici', 'Personel', 'VIEWER', password_hash, true FROM users "
            "WHERE company_id = '" +
            company_id_ + "' AND role = 'OWNER'");
        const auto a = post("/auth/login", {{"username", "izleyici"}, {"password", kPassword}});
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return bearer(a.body["data"]["token"]);
    }

    // Posts one transaction with a single line of pure gold, so the weight in grams is also the
    // fine weight and the expected figures need no conversion. `labour` is an amount of fine gold
    // on top of the weight. A failed ASSERT leaves only this helper: the test goes on and last_tx_
    // still names the transaction before.
    void gold(const std::string& account, const char* type, const char* direction, double g,
              double labour = 0) {
        json line{{"line_type", "GOLD"},
                  {"direction", direction},
                  {"weight_grams", g},
                  {"millesimal_fineness", 1000}};
        // Without labour the three fields are left out altogether instead of being sent as zero.
        if (labour > 0)
            line.update({{"labor_has", labour}, {"labor_type", "mm"}, {"labor_rate", 20}});
        const json body{{"type", type}, {"account_id", account}, {"lines", {line}}};
        const auto a = post("/transactions", body, owner_);
        ASSERT_EQ(a.status, 201) << a.body.dump();
        last_tx_ = a.body["data"].value("id", "");
    }

    // Gold given (`g` > 0) or taken back from a customer, `days` ago.
    void gold_ago(const std::string& account, double g, int days) {
        // The sign picks both the type and the direction, which have to agree, and the weight
        // itself is sent as a positive number.
        gold(account, g > 0 ? "GOLD_GIVEN" : "GOLD_RECEIVED", g > 0 ? "OUT" : "IN", std::abs(g));
        // The age is set by SQL once the transaction exists. Rows that name it as their parent
        // move with it, so the two do not end up with different dates. The days are joined into
        // the text because a query parameter cannot stand inside a quoted interval.
        sql("UPDATE transactions SET created_at = now() - interval '" + std::to_string(days) +
                " days' WHERE id = $1 OR parent_id = $1",
            last_tx_);
    }

    // The transaction that gold() posted last. Whatever backdates, deletes or damages it must run
    // before the next gold().
    std::string last_tx_;

    std::string company_id_;
    httplib::Headers owner_;
};

// Creates an account with almost every field filled, then saves a much shorter form over it. What
// the second form leaves out must be gone, which tells a replacement from a merge.
TEST_F(Accounts, TheFormWritesTheRecordAndAnUpdateReplacesIt) {
    // The blanks around the name and the address have to be trimmed away, while those inside the
    // phone number have to stay.
    const auto id = make({{"name", "  Mehmet Usta "},
                          {"type", "CUSTOMER"},
                          {"phone", "555 000 00 00"},
                          {"address", " Kapalıçarşı 12 "},
                          {"region_code", "IST"},
                          {"code", "C001"},
                          {"notes", "Cuma öder"},
                          {"notifications_muted", true},
                          {"risk_exempt", true},
                          {"risk_term_days", 45}});
    auto a = get("/accounts/" + id, owner_);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    // Refers into `a`, so all checks on it must come before `a` takes the next answer.
    const auto& made = a.body["data"];
    EXPECT_EQ(made["name"], "Mehmet Usta");
    EXPECT_EQ(made["address"], "Kapalıçarşı 12");
    EXPECT_EQ(made["phone"], "555 000 00 00");
    EXPECT_EQ(made["notifications_muted"], true);
    EXPECT_EQ(made["risk_term_days"], 45);
    EXPECT_EQ(made["is_archived"], false);

    // Texts left out, or sent blank, become null; a workshop needs no phone.
    a = send("PUT", "/accounts/" + id, {{"name", "Mehmet"}, {"type", "WORKSHOP"}, {"code", "  "}},
             owner_);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    a = get("/accounts/" + id, owner_);
    const auto& now = a.body["data"];
    EXPECT_EQ(now["type"], "WORKSHOP");
    // The code was sent as two blanks and the other fields were not sent at all; both ways have to
    // end as null.
    for (const char* field : {"phone", "address", "region_code", "code", "notes", "risk_term_days",
                              "linked_partner_company_id"})
        EXPECT_TRUE(now[field].is_null()) << field << ": " << now.dump();
    // The flags were true before. Left out, they fall back to false, not to null and not to their
    // earlier value.
    EXPECT_EQ(now["notifications_muted"], false);
    EXPECT_EQ(now["risk_exempt"], false);

    // Another company's account, or no account at all, is not found.
    const auto stranger = registered("baska", "baska@example.com");
    // An account of another company gets the same answer as an id that does not exist, for reading
    // and for writing.
    EXPECT_EQ(get("/accounts/" + id, bearer(stranger["token"])).status, 404);
    EXPECT_EQ(send("PUT", "/accounts/" + id, {{"name", "X"}, {"type", "CUSTOMER"}},
                   bearer(stranger["token"]))
                  .code(),
              "ACCOUNT_NOT_FOUND");
    EXPECT_EQ(send("PUT", "/accounts/00000000-0000-0000-0000-000000000000",
                   {{"name", "X"}, {"type", "CUSTOMER"}}, owner_)
                  .status,
              404);
}

// Each bad form goes through both creating and updating. The number of accounts then shows that no
// POST added one, and the old name and phone show that no PUT changed the record.
TEST_F(Accounts, RefusedFormsSaveNothing) {
    // Exactly at the limit. One more letter makes 201 characters and is refused, while 199 and a
    // "ş" make 200 and pass, although they take 201 bytes.
    const std::string longest(200, 'x');
    const auto id = make({{"name", "Eski Ad"}, {"type", "CUSTOMER"}, {"phone", "5550000000"}});
    const json base{{"name", "Ali"}, {"type", "CUSTOMER"}};
    // Works on a copy of the valid form, so each case has a single fault and the field named in
    // the answer can only be that one.
    const auto with = [&](const char* field, json value) {
        auto b = base;
        b[field] = std::move(value);
        return b;
    };
    struct Case {
        json body;
        std::string field;
    };
    // Several cases sit one step past a limit: 366 days, 1001 characters of notes, 51 of code, 501
    // of address. Others have the wrong JSON type, such as a number for the name or a text for a
    // flag. "1e400" reads like a number but is larger than a double can hold. The last form has no
    // name at all.
    const std::vector<Case> cases = {
        {with("phone", "555 ABC 00 00"), "phone"},
        {with("phone", "12345678901234567890"), "phone"},
        {with("phone", "12"), "phone"},
        {with("name", std::string(1000, 'a')), "name"},
        {with("name", longest + "ş"), "name"},
        {with("name", "   "), "name"},
        {with("name", 7), "name"},
        {with("type", "DRAGON"), "type"},
        {with("risk_term_days", 366), "risk_term_days"},
        {with("risk_term_days", -1), "risk_term_days"},
        {with("risk_term_days", 12.5), "risk_term_days"},
        {with("risk_term_days", "1e400"), "risk_term_days"},
        {with("notes", std::string(1001, 'n')), "notes"},
        {with("code", std::string(51, 'c')), "code"},
        {with("address", std::string(501, 'a')), "address"},
        {with("notifications_muted", "yes"), "notifications_muted"},
        {json{{"type", "CUSTOMER"}}, "name"},
    };
    const auto before = account_count();
    for (const auto& c : cases) {
        for (const auto& [method, path] :
             {std::pair{"POST", std::string("/accounts")}, std::pair{"PUT", "/accounts/" + id}}) {
            const auto a = send(method, path, c.body, owner_);
            EXPECT_EQ(a.status, 400) << method << " " << c.body.dump() << " " << a.body.dump();
            // A fatal check, since the next one reads the first element of the list.
            ASSERT_TRUE(a.body["error"]["details"].is_array()) << a.body.dump();
            EXPECT_EQ(a.body["error"]["details"][0].value("field", ""), c.field)
                << c.body.dump() << " " << a.body.dump();
        }
    }
    EXPECT_EQ(account_count(), before);
    const auto kept = get("/accounts/" + id, owner_).body["data"];
    EXPECT_EQ(kept["name"], "Eski Ad");
    EXPECT_EQ(kept["phone"], "5550000000");
    // The longest name fits, counted in characters rather than bytes.
    EXPECT_FALSE(make(with("name", std::string(199, 'x') + "ş")).empty());
}

// Prepares one company for each outcome: one that can be linked, one that is not discoverable and
// one that an account of this company already links to.
TEST_F(Accounts, PartnerLinksAreRefusedForTheirFourReasons) {
    const auto open = other_company("acik", true);
    const auto hidden = other_company("gizli", false);
    const auto taken = other_company("dolu", true);
    make({{"name", "Dolu"}, {"type", "PARTNER"}, {"linked_partner_company_id", taken}});
    const auto partner = [&](const std::string& company) {
        return json{{"name", "Ortak"}, {"type", "PARTNER"}, {"linked_partner_company_id", company}};
    };
    // Five attempts for four codes: an unknown id and a text that is no id at all get the same
    // answer. The first attempt links the company to itself.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {company_id_, "PARTNER_SELF_LINK"},
        {"00000000-0000-0000-0000-000000000000", "PARTNER_NOT_FOUND"},
        {"not-an-id", "PARTNER_NOT_FOUND"},
        {hidden, "PARTNER_NOT_DISCOVERABLE"},
        {taken, "PARTNER_ALREADY_LINKED"},
    };
    const auto before = account_count();
    for (const auto& [company, code] : refused)
        EXPECT_EQ(post("/accounts", partner(company), owner_).code(), code) << company;
    // Checked before the successful link below, which adds an account.
    EXPECT_EQ(account_count(), before);

    const auto id = make(partner(open));
    // Saving the account again keeps its link after the partner stopped being discoverable, and
    // the account cannot take another company's place in the meantime.
    sql("UPDATE companies SET discoverable = false WHERE id = $1", open);
    EXPECT_EQ(send("PUT", "/accounts/" + id, partner(open), owner_).status, 200);
    // The taken company is still discoverable, so this refusal comes from the existing link alone.
    EXPECT_EQ(send("PUT", "/accounts/" + id, partner(taken), owner_).code(),
              "PARTNER_ALREADY_LINKED");
    // The refused change must leave the earlier link in place.
    EXPECT_EQ(get("/accounts/" + id, owner_).body["data"]["linked_partner_company_id"], open);
}

// Each account stands for one obstacle: an open balance, past transactions, a partner link or the
// system mark. Only the one without any of them can be archived and then deleted.
TEST_F(Accounts, ArchiveAndDeleteRefuseWhatWouldLoseTheLedger) {
    const auto plain = make({{"name", "Temiz"}, {"type", "CUSTOMER"}});
    const auto owing = make({{"name", "Borçlu"}, {"type", "CUSTOMER"}});
    const auto settled = make({{"name", "Kapalı"}, {"type", "CUSTOMER"}});
    const auto partner = other_company("ortak", true);
    const auto linked =
        make({{"name", "Bağlı"}, {"type", "PARTNER"}, {"linked_partner_company_id", partner}});
    const auto system = sql("INSERT INTO accounts (company_id, name, type, is_system) VALUES ('" +
                            company_id_ + "', 'Merkez', 'HEADQUARTERS', true) RETURNING id")[0][0]
                            .as<std::string>();
    // One account keeps 5 g open. The other gives and takes 5 g, so its balance is zero but it has
    // two transactions: enough to be archived, not to be deleted.
    gold(owing, "GOLD_GIVEN", "OUT", 5);
    gold(settled, "GOLD_GIVEN", "OUT", 5);
    gold(settled, "GOLD_RECEIVED", "IN", 5);

    const auto archive = [&](const std::string& id) {
        return post("/accounts/" + id + "/archive", json::object(), owner_);
    };
    const auto remove = [&](const std::string& id) {
        // Sent without a body, so it goes through call() and not through send().
        return call("DELETE", "/api/v1/accounts/" + id, std::nullopt, owner_);
    };

    EXPECT_EQ(archive(owing).code(), "ACCOUNT_HAS_BALANCE");
    EXPECT_EQ(archive(system).code(), "ACCOUNT_IS_SYSTEM");
    // Deleting needs an archived account. This one is refused now and deleted at the end of the
    // test, after it was archived.
    EXPECT_EQ(remove(plain).code(), "ACCOUNT_NOT_ARCHIVED");
    for (const auto& id : {plain, settled, linked})
        EXPECT_EQ(archive(id).status, 204) << id;

    // The account is archived by now, so only its transactions can stand in the way. The answer
    // carries their number as text under the field "count": one given and one received make "2".
    const auto busy = remove(settled);
    EXPECT_EQ(busy.code(), "ACCOUNT_HAS_TRANSACTIONS");
    ASSERT_TRUE(busy.body["error"]["details"].is_array()) << busy.body.dump();
    EXPECT_EQ(busy.body["error"]["details"][0]["field"], "count");
    EXPECT_EQ(busy.body["error"]["details"][0]["message"], "2");
    EXPECT_EQ(remove(linked).code(), "ACCOUNT_LINKED");
    // This account was never archived either, yet the code names the system mark, so that check
    // comes before the one for archiving.
    EXPECT_EQ(remove(system).code(), "ACCOUNT_IS_SYSTEM");
    // Everything that was refused deletion must still be readable, archived or not.
    for (const auto& id : {owing, settled, linked, system})
        EXPECT_EQ(get("/accounts/" + id, owner_).status, 200) << id;

    // The same operation brings an archived account back.
    EXPECT_EQ(get("/accounts/" + settled, owner_).body["data"]["is_archived"], true);
    EXPECT_EQ(archive(settled).status, 204);
    EXPECT_EQ(get("/accounts/" + settled, owner_).body["data"]["is_archived"], false);

    // Archived, without transactions and without a link: the one case in which the row really
    // goes.
    EXPECT_EQ(remove(plain).status, 204);
    EXPECT_EQ(get("/accounts/" + plain, owner_).status, 404);
}

TEST_F(Accounts, TheMuteSwitchAndTheGeneralNote) {
    const auto id = make({{"name", "Sessiz"}, {"type", "CUSTOMER"}});
    // Sends no wanted value, because each call flips the switch. Two calls therefore bring it
    // back, and a repeated request is not harmless.
    const auto mute = [&] { return post("/accounts/" + id + "/notification-mute", {}, owner_); };
    EXPECT_EQ(mute().body["data"]["notifications_muted"], true);
    // Read back through the account, so the answer of the switch is not the only proof that it was
    // stored.
    EXPECT_EQ(get("/accounts/" + id, owner_).body["data"]["notifications_muted"], true);
    EXPECT_EQ(mute().body["data"]["notifications_muted"], false);

    const auto note = [&](json notes) {
        return send("PUT", "/accounts/" + id + "/general-note", {{"notes", notes}}, owner_);
    };
    // Asks for the account again on each call, so it shows what was saved and not what the last
    // request answered.
    const auto general = [&] { return get("/accounts/" + id, owner_).body["data"]["notes"]; };
    EXPECT_EQ(note(std::string(1000, 'g')).body["data"]["notes"], std::string(1000, 'g'));
    // One character over the limit. The check after it shows that the note of 1000 characters was
    // neither cut nor replaced.
    EXPECT_EQ(note(std::string(1001, 'g')).code(), "VALIDATION_ERROR");
    EXPECT_EQ(general(), std::string(1000, 'g'));
    EXPECT_EQ(note("  ").status, 200);
    EXPECT_TRUE(general().is_null());
    // Puts a text back, so that the null after it has something to clear. Blanks and null both
    // empty the note.
    EXPECT_EQ(note("Cuma günleri öder").status, 200);
    EXPECT_EQ(note(nullptr).status, 200);
    EXPECT_TRUE(general().is_null());
}

TEST_F(Accounts, NotesArePagedNewestFirstWithTheirLimits) {
    const auto id = make({{"name", "Notlu"}, {"type", "CUSTOMER"}});
    const auto path = "/accounts/" + id + "/notes";
    // 23 notes make one full page of 20 and a rest of 3. They are numbered in the order of
    // writing, so "not 22" must open the first page and "not 0" must close the second.
    for (int i = 0; i < 23; ++i)
        ASSERT_EQ(post(path, {{"body", "not " + std::to_string(i)}}, owner_).status, 201);
    const auto first = get(path, owner_).body["data"]["notes"];
    const auto second = get(path + "?offset=20", owner_).body["data"]["notes"];
    ASSERT_EQ(first.size(), 20u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(first[0]["body"], "not 22");
    EXPECT_EQ(second[2]["body"], "not 0");

    const std::string note_id = first[0]["id"];
    const auto edited =
        send("PUT", path + "/" + note_id, {{"body", std::string(2000, 'n')}}, owner_);
    ASSERT_EQ(edited.status, 200) << edited.body.dump();
    // The times are compared as text, which gives the right order only while both have the same
    // format, from the year down to the fraction of a second.
    EXPECT_GT(edited.body["data"]["updated_at"].get<std::string>(),
              edited.body["data"]["created_at"].get<std::string>());

    // 2000 characters were accepted just before, so 2001 is the first length refused. Blanks and
    // null are refused too, unlike in the general note, where they clear the text.
    for (const auto& body : {json(std::string(2001, 'n')), json("   "), json(nullptr)}) {
        EXPECT_EQ(post(path, {{"body", body}}, owner_).status, 400) << body.dump();
        EXPECT_EQ(send("PUT", path + "/" + note_id, {{"body", body}}, owner_).status, 400);
    }
    // Values outside the range are refused, not moved to the nearest limit.
    for (const auto& query : {"?limit=0", "?limit=101", "?offset=-1", "?limit=x"})
        EXPECT_EQ(get(path + query, owner_).status, 400) << query;

    EXPECT_EQ(call("DELETE", "/api/v1" + path + "/" + note_id, std::nullopt, owner_).status, 204);
    // Deleting twice is an error: the second call no longer finds the note.
    EXPECT_EQ(call("DELETE", "/api/v1" + path + "/" + note_id, std::nullopt, owner_).code(),
              "ACCOUNT_NOTE_NOT_FOUND");
    // 22 notes are left, so the first page is still full.
    EXPECT_EQ(get(path, owner_).body["data"]["notes"].size(), 20u);
    // A note reached through another account of the company is not found.
    const auto other = make({{"name", "Başka"}, {"type", "CUSTOMER"}});
    // The first entry of the second page, "not 2". It still exists, so the 404 can only come from
    // the wrong account in the path.
    const std::string kept = second[0]["id"];
    EXPECT_EQ(send("PUT", "/accounts/" + other + "/notes/" + kept, {{"body", "x"}}, owner_).status,
              404);
}

// The viewer belongs to the same company, so the accounts are visible to him, and a refusal can
// only come from his role.
TEST_F(Accounts, OnlyTheOwnerWrites) {
    const auto id = make({{"name", "Okunur"}, {"type", "CUSTOMER"}});
    ASSERT_EQ(post("/accounts/" + id + "/notes", {{"body", "ilk"}}, owner_).status, 201);
    const auto v = viewer();
    EXPECT_EQ(get("/accounts/" + id, v).status, 200);
    EXPECT_EQ(get("/accounts/" + id + "/notes", v).status, 200);
    // Every write of this family that a viewer might try on an account, with bodies that are valid
    // for the owner, so that a 400 for the form cannot hide the missing role check. The account is
    // not archived, yet its deletion must answer 403 as well: the role is checked before the state
    // of the account.
    const std::vector<std::tuple<std::string, std::string, json>> writes = {
        {"POST", "/accounts", {{"name", "X"}, {"type", "CUSTOMER"}}},
        {"PUT", "/accounts/" + id, {{"name", "X"}, {"type", "CUSTOMER"}}},
        {"POST", "/accounts/" + id + "/archive", json::object()},
        {"DELETE", "/accounts/" + id, json::object()},
        {"POST", "/accounts/" + id + "/notification-mute", json::object()},
        {"PUT", "/accounts/" + id + "/general-note", {{"notes", "x"}}},
        {"POST", "/accounts/" + id + "/notes", {{"body", "x"}}},
    };
    for (const auto& [method, path, body] : writes)
        EXPECT_EQ(send(method, path, body, v).status, 403) << method << " " << path;
    // One name, one switch and one note are read back as the owner, to show that the refused
    // requests had no effect either.
    const auto kept = get("/accounts/" + id, owner_).body["data"];
    EXPECT_EQ(kept["name"], "Okunur");
    EXPECT_EQ(kept["notifications_muted"], false);
    EXPECT_EQ(get("/accounts/" + id + "/notes", owner_).body["data"]["notes"].size(), 1u);
}

// Sets up four companies with "Kuyum" in their names: an open one, a hidden one, a hidden one that
// is linked, and the searcher's own. Only the open one may be found, though the linked one still
// shows its name when asked for by id.
TEST_F(Accounts, CompaniesAreFoundOnlyWhenTheyAllowIt) {
    const auto open = other_company("acik", true);
    other_company("gizli", false);
    const auto linked = other_company("bagli", true);
    // The link has to be made while the company is still discoverable; it is hidden further down.
    make({{"name", "Bağlı"}, {"type", "PARTNER"}, {"linked_partner_company_id", linked}});
    // Picks the hidden company by its flag, so this must run before the linked one is hidden as
    // well, or both would get this name. The searcher's own company is left out for the same
    // reason.
    sql("UPDATE companies SET name = 'Gizli Kuyum' WHERE id <> $1 AND discoverable = false",
        company_id_);
    // The name contains "%" and "_", which are wildcards in an SQL LIKE pattern, so a search for
    // them has to treat them as plain characters.
    sql("UPDATE companies SET name = 'Açık %_ Kuyum' WHERE id = $1", open);
    // The searcher's own company matches and is discoverable. Its absence from the results
    // therefore shows that it is left out on purpose.
    sql("UPDATE companies SET discoverable = true, name = 'Kendi Kuyum' WHERE id = $1",
        company_id_);
    sql("UPDATE companies SET discoverable = false, name = 'Bağlı Kuyum' WHERE id = $1", linked);

    // The text goes into the address as it is, so callers must pass it percent-encoded.
    const auto found = [&](const std::string& q) {
        std::vector<std::string> out;
        const auto a = get("/companies/search?q=" + q, owner_);
        EXPECT_EQ(a.status, 200) << q << " " << a.body.dump();
        for (const auto& c : a.body["data"])
            out.push_back(c["name"]);
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(found("kuyum"), Names{"Açık %_ Kuyum"});
    // Decodes to "%_", which is looked for literally.
    EXPECT_EQ(found("%25_"), Names{"Açık %_ Kuyum"});
    // A single letter finds nothing, although the open company has it in its name.
    EXPECT_EQ(found("k"), Names{});
    // A quote and a backslash: they must give an empty result and not an error, as the lambda also
    // checks for status 200.
    EXPECT_EQ(found("%27%5C"), Names{});

    const auto name_of = [&](const std::string& id) {
        return get("/companies/" + id + "/public-name", owner_);
    };
    EXPECT_EQ(name_of(open).body["data"]["name"], "Açık %_ Kuyum");
    // A hidden company shows its name only to those already linked to it.
    EXPECT_EQ(name_of(linked).body["data"]["name"], "Bağlı Kuyum");
    // The id was not kept when the company was made, so it is looked up by the name given above.
    const auto hidden =
        sql("SELECT id FROM companies WHERE name = 'Gizli Kuyum'")[0][0].as<std::string>();
    EXPECT_EQ(name_of(hidden).status, 404);
    // A text that is no id gets the same 404 as a company that may not be seen.
    EXPECT_EQ(name_of("x").status, 404);
}

TEST_F(Accounts, PriorFiguresAllEmptyAreStoredAsNone) {
    const auto id = make({{"name", "Eski Müşteri"}, {"type", "CUSTOMER"}});
    const auto path = "/accounts/" + id + "/legacy-history";
    const auto put = [&](const json& body) { return send("PUT", path, body, owner_); };
    // Every field is empty in one of the accepted spellings: the number 0, the text "0.00", null
    // or a blank. Together they count as no record.
    const json zeros{{"prev_labor_has_grams", 0},
                     {"prev_labor_tl", "0.00"},
                     {"prev_trade_volume_has_grams", 0},
                     {"prev_trade_volume_tl", 0},
                     {"prev_tx_count", 0},
                     {"as_of_date", nullptr},
                     {"note", " "}};
    // Amounts may come as numbers or as text, so "1.5" and 2500 stand side by side. One figure
    // stays 0, which is allowed as long as another field holds something.
    const json full{{"as_of_date", "2024-12-31"}, {"prev_labor_has_grams", "1.5"},
                    {"prev_labor_tl", 2500},      {"prev_trade_volume_has_grams", 120},
                    {"prev_trade_volume_tl", 0},  {"prev_tx_count", 42},
                    {"note", "Defterden"}};

    EXPECT_TRUE(put(zeros).body["data"].is_null());
    EXPECT_TRUE(get(path, owner_).body["data"].is_null());
    ASSERT_EQ(put(full).status, 200);
    // Kept as a copy, so that it can be compared with the whole record after the refused requests.
    auto stored = get(path, owner_).body["data"];
    EXPECT_EQ(stored["as_of_date"], "2024-12-31");
    EXPECT_DOUBLE_EQ(stored["prev_labor_has_grams"].get<double>(), 1.5);
    EXPECT_EQ(stored["prev_tx_count"], 42);

    // Spoils one field of the full record at a time, so the field named in the answer is beyond
    // doubt.
    const auto with = [&](const char* field, json value) {
        auto b = full;
        b[field] = std::move(value);
        return b;
    };
    // The refused values are a number beyond the range of a double, a negative weight, a text that
    // is no number, a count that is not whole, a day that February does not have, a date in
    // another layout and a note of 501 characters.
    for (const auto& [body, field] : std::vector<std::pair<json, std::string>>{
             {with("prev_labor_tl", "1e400"), "prev_labor_tl"},
             {with("prev_labor_has_grams", -1), "prev_labor_has_grams"},
             {with("prev_trade_volume_tl", "x"), "prev_trade_volume_tl"},
             {with("prev_tx_count", 2.5), "prev_tx_count"},
             {with("as_of_date", "2025-02-30"), "as_of_date"},
             {with("as_of_date", "31.12.2024"), "as_of_date"},
             {with("note", std::string(501, 'n')), "note"},
         }) {
        const auto a = put(body);
        EXPECT_EQ(a.status, 400) << body.dump() << " " << a.body.dump();
        EXPECT_EQ(a.body["error"]["details"][0].value("field", ""), field) << a.body.dump();
    }
    // A figure too large for any number, as a bare JSON number.
    EXPECT_EQ(call("PUT", "/api/v1" + path, R"({"prev_labor_tl": 1e400})", owner_).status, 400);
    // Compares every field, so a request that was refused but partly saved would show.
    EXPECT_EQ(get(path, owner_).body["data"], stored);
    // Zeros on a later edit remove the record again.
    EXPECT_TRUE(put(zeros).body["data"].is_null());
    EXPECT_TRUE(get(path, owner_).body["data"].is_null());
}

// The tier follows the labour, not the weight: each customer with a transaction gets the same 10 g
// and only the labour differs.
TEST_F(Accounts, TheTradeSummaryRanksCustomersByTheirNetLabour) {
    // The floors are set low and for this company, so that a single small transaction reaches each
    // tier and the expected names do not hang on default values.
    sql("UPDATE companies SET tier_floor_platinum_gr = 1, tier_floor_gold_gr = 0.5,"
        " tier_floor_silver_gr = 0.2 WHERE id = $1",
        company_id_);
    struct Case {
        const char* type;
        double labour;
        json tier;
        json score;
    };
    // The labour of 0.2 equals the silver floor, which shows that reaching a floor is enough. The
    // scores fit the labour as a percentage of the platinum floor of 1 g, capped at 100: 0.6 gives
    // 60 and 1.5 gives 100. A customer without trade has no tier but a score of 0, while a
    // workshop has neither.
    const std::vector<Case> cases = {
        {"CUSTOMER", 0, nullptr, 0},        {"CUSTOMER", 0.1, "bronze", 10},
        {"CUSTOMER", 0.2, "silver", 20},    {"CUSTOMER", 0.6, "gold", 60},
        {"CUSTOMER", 1.5, "platinum", 100}, {"WORKSHOP", 1.5, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto id = make({{"name", "Müşteri"}, {"type", c.type}});
        // Nothing is posted for a labour of zero, which is why the count of transactions is
        // expected to be 0 there.
        if (c.labour > 0)
            gold(id, c.type == std::string("CUSTOMER") ? "GOLD_GIVEN" : "WORKSHOP_DEPOSIT", "OUT",
                 10, c.labour);
        const auto a = get("/accounts/" + id + "/summary", owner_);
        ASSERT_EQ(a.status, 200) << a.body.dump();
        const auto& t = a.body["data"];
        EXPECT_EQ(t["tier"], c.tier) << c.labour << " " << t.dump();
        EXPECT_EQ(t["tier_score"], c.score) << c.labour << " " << t.dump();
        EXPECT_EQ(t["tx_count"], c.labour > 0 ? 1 : 0);
        EXPECT_NEAR(t["labor_has_net"].get<double>(), c.labour, 1e-9);
    }

    // Both ways: labour charged on gold given less labour paid on gold taken.
    const auto id = make({{"name", "İki Yönlü"}, {"type", "CUSTOMER"}});
    // Net labour is 0.7 - 0.2 = 0.5, exactly the gold floor. In doubles that difference comes out
    // just below 0.5, so the tier only holds if the service works with decimals or rounds before
    // it compares.
    gold(id, "GOLD_GIVEN", "OUT", 10, 0.7);
    gold(id, "GOLD_RECEIVED", "IN", 4, 0.2);
    const auto t = get("/accounts/" + id + "/summary", owner_).body["data"];
    EXPECT_EQ(t["tx_count"], 2);
    // The weights are without labour: 10 g out and 4 g in, with the labour in fields of its own.
    EXPECT_DOUBLE_EQ(t["gold_out"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(t["gold_in"].get<double>(), 4);
    EXPECT_NEAR(t["labor_has_out"].get<double>(), 0.7, 1e-9);
    EXPECT_NEAR(t["labor_has_in"].get<double>(), 0.2, 1e-9);
    EXPECT_EQ(t["tier"], "gold");
    EXPECT_FALSE(t["first_tx_at"].is_null());
}

// Builds one customer per case from dated movements and compares the whole assessment: status,
// band, score, age of the oldest open gold, grams past the term and their spread over four age
// buckets.
TEST_F(Accounts, RiskAgesTheOpenGoldOldestClosedFirst) {
    // The movements are listed oldest first and posted in that order. `extra` is merged into the
    // account form. A case without a score expects null and an empty band. The buckets hold open
    // grams, from the youngest to the oldest.
    struct Case {
        std::string name;
        std::vector<std::pair<double, int>> moves;  // grams given (+) or taken (-), days ago
        json extra;
        std::string status, band;
        json score;
        std::vector<double> buckets;
        json age_days;
        double overdue;
    };
    // In "fifo" the 50 g taken back close the oldest debt first: of the 60 g from 150 days ago 10
    // remain, the 40 g from 45 days ago stay whole, and both are past the term, which makes 50 g
    // overdue. In "payer" 200 - 120 leaves 80 g with the full age of 200 days. "old" and "small"
    // have the same age, so the amount alone moves the score from 93 to 24. "exempt" loses its
    // score but keeps its figures, and "termed" has nothing overdue because 200 days lie within
    // 365.
    const std::vector<Case> cases = {
        {"settled",
         {{100, 200}, {-100, 100}},
         {},
         "NO_EXPOSURE",
         "",
         nullptr,
         {0, 0, 0, 0},
         nullptr,
         0},
        {"old", {{100, 200}}, {}, "SCORED", "KRITIK", 93, {0, 0, 0, 100}, 200, 100},
        {"young", {{100, 10}}, {}, "WARMING_UP", "", nullptr, {100, 0, 0, 0}, 10, 0},
        {"small", {{30, 200}}, {}, "SCORED", "TEMIZ", 24, {0, 0, 0, 30}, 200, 30},
        {"payer", {{200, 200}, {-120, 10}}, {}, "SCORED", "IZLEMEDE", 49, {0, 0, 0, 80}, 200, 80},
        {"fifo",
         {{60, 150}, {40, 45}, {-50, 20}},
         {},
         "SCORED",
         "IZLEMEDE",
         49,
         {0, 40, 0, 10},
         150,
         50},
        {"exempt",
         {{100, 200}},
         {{"risk_exempt", true}},
         "EXEMPT",
         "",
         nullptr,
         {0, 0, 0, 100},
         200,
         100},
        // The debt's floor rose from 0 to 50 g over the last half year.
        {"rising", {{50, 170}, {50, 60}}, {}, "SCORED", "KRITIK", 84, {0, 50, 0, 50}, 170, 100},
        {"termed",
         {{100, 200}},
         {{"risk_term_days", 365}},
         "SCORED",
         "IZLEMEDE",
         43,
         {0, 0, 0, 100},
         200,
         0},
    };
    std::map<std::string, std::string> ids;
    for (const auto& c : cases) {
        json body{{"name", c.name}, {"type", "CUSTOMER"}};
        // An empty `extra` is JSON null and not an object, and update() throws on null.
        if (c.extra.is_object())
            body.update(c.extra);
        ids[c.name] = make(body);
        for (const auto& [g, days] : c.moves)
            gold_ago(ids[c.name], g, days);
    }
    // Workshops are not assessed, but this one still appears in the summary list below.
    const auto workshop = make({{"name", "atolye"}, {"type", "WORKSHOP"}});

    for (const auto& c : cases) {
        const auto a = get("/accounts/" + ids[c.name] + "/risk", owner_);
        ASSERT_EQ(a.status, 200) << a.body.dump();
        const auto& r = a.body["data"];
        EXPECT_EQ(r["status"], c.status) << c.name << " " << r.dump();
        EXPECT_EQ(r["band"], c.band) << c.name << " " << r.dump();
        EXPECT_EQ(r["score"], c.score) << c.name << " " << r.dump();
        EXPECT_EQ(r["age_days"], c.age_days) << c.name;
        EXPECT_NEAR(r["overdue_grams"].get<double>(), c.overdue, 1e-9) << c.name;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(r["components"]["buckets"][i].get<double>(), c.buckets[i], 1e-9)
                << c.name << " bucket " << i;
    }
    EXPECT_EQ(get("/accounts/" + workshop + "/risk", owner_).body["data"]["status"],
              "OUT_OF_SCOPE");

    // The company's term stands in for an account without its own; the account's still wins.
    sql("UPDATE companies SET risk_term_days = 250 WHERE id = $1", company_id_);
    const auto list = get("/accounts/risk-summary", owner_);
    ASSERT_EQ(list.status, 200) << list.body.dump();
    // All customers of the table and the workshop.
    EXPECT_EQ(list.body["data"].size(), cases.size() + 1);
    for (const auto& r : list.body["data"]) {
        if (r["account_id"] == ids["old"]) {
            // 200 days lie within the new term of 250, so the 100 g that were overdue before no
            // longer are.
            EXPECT_EQ(r["term_days"], 250);
            EXPECT_EQ(r["overdue_grams"], 0);
        }
        if (r["account_id"] == ids["termed"])
            EXPECT_EQ(r["term_days"], 365);
    }
}

// A debt brought over mostly as carried-over balances, or a ledger whose postings disagree with
// its transactions, gets no score; a proper deletion is no disagreement.
TEST_F(Accounts, RiskLeavesCarriedOverAndDriftedLedgersUnscored) {
    const auto customer = [&](const std::string& name) {
        return make({{"name", name}, {"type", "CUSTOMER"}});
    };
    // Does the backdating of gold_ago for transactions of a type that gold_ago does not post. It
    // moves the last one, so it has to follow its gold() directly.
    const auto at = [&](int days) {
        sql("UPDATE transactions SET created_at = now() - interval '" + std::to_string(days) +
                " days' WHERE id = $1 OR parent_id = $1",
            last_tx_);
    };
    std::map<std::string, std::string> ids;
    // 100 of the 120 g given were carried over, about 83 percent, so the true age of the debt is
    // unknown and no score is given.
    ids["carried"] = customer("carried");
    gold(ids["carried"], "CARRY_FORWARD", "OUT", 100);
    at(200);
    gold_ago(ids["carried"], 20, 150);
    // Less than half carried over: scored as any other.
    ids["mixed"] = customer("mixed");
    // 40 of 140 g, about 29 percent.
    gold(ids["mixed"], "CARRY_FORWARD", "OUT", 40);
    at(200);
    gold_ago(ids["mixed"], 100, 200);
    ids["deleted"] = customer("deleted");
    gold_ago(ids["deleted"], 100, 200);
    // Deleted through the API, which also takes the balance back: the account ends without open
    // gold, not with a disagreement.
    const auto gone = call("DELETE", "/api/v1/transactions/" + last_tx_, std::nullopt, owner_);
    ASSERT_LT(gone.status, 300) << gone.body.dump();
    // Marked deleted behind the service's back: its postings still move the balance.
    ids["unreversed"] = customer("unreversed");
    gold_ago(ids["unreversed"], 100, 200);
    sql("UPDATE transactions SET deleted_at = now() WHERE id = $1", last_tx_);
    // A reversal on a live transaction: the deletion mark was taken away.
    ids["revived"] = customer("revived");
    gold_ago(ids["revived"], 100, 200);
    // Here the API deletes properly first and only the mark is removed afterwards, so the
    // transaction looks live while its balance was already taken back.
    ASSERT_LT(call("DELETE", "/api/v1/transactions/" + last_tx_, std::nullopt, owner_).status, 300);
    sql("UPDATE transactions SET deleted_at = NULL WHERE id = $1", last_tx_);

    for (const auto& [name, status] :
         std::vector<std::pair<std::string, std::string>>{{"carried", "BACKFILLED"},
                                                          {"mixed", "SCORED"},
                                                          {"deleted", "NO_EXPOSURE"},
                                                          {"unreversed", "LEDGER_DRIFT"},
                                                          {"revived", "LEDGER_DRIFT"}}) {
        const auto a = get("/accounts/" + ids[name] + "/risk", owner_);
        ASSERT_EQ(a.status, 200) << a.body.dump();
        EXPECT_EQ(a.body["data"]["status"], status) << name << " " << a.body.dump();
        // Holds in both directions: a score is there exactly when the status is SCORED.
        EXPECT_EQ(a.body["data"]["score"].is_null(), status != "SCORED") << name;
    }

    // Recomputes all accounts of the company. Only "mixed" can be scored, with 140 g open for 200
    // days, and it counts as scored and as critical at once.
    const auto counts = post("/accounts/risk-recompute", json::object(), owner_);
    ASSERT_EQ(counts.status, 200) << counts.body.dump();
    EXPECT_EQ(counts.body["data"], (json{{"scored", 1}, {"critical", 1}, {"risky", 0}}));
    EXPECT_EQ(post("/accounts/risk-recompute", json::object(), viewer()).status, 403);
}

// Sets up six accounts with different types, balances and ages, then reads the same figures
// through the list, the balance of one account and the summary bar, which have to agree with each
// other.
TEST_F(Accounts, TheListFiltersSortsAndCarriesTheFiguresOfThePostings) {
    std::map<std::string, std::string> ids;
    // The keys only serve the test; the list answers with the names. "C%1" and "Berk_" contain
    // LIKE wildcards, for the searches that must take them literally.
    for (const auto& [key, body] : std::vector<std::pair<std::string, json>>{
             {"ahmet", {{"name", "Ahmet"}, {"type", "CUSTOMER"}, {"code", "C%1"}}},
             {"berk", {{"name", "Berk_"}, {"type", "CUSTOMER"}, {"phone", "0532 111 22 33"}}},
             {"cem", {{"name", "Cem"}, {"type", "CUSTOMER"}, {"region_code", "IZM"}}},
             {"atolye", {{"name", "Atölye"}, {"type", "WORKSHOP"}}},
             {"eski", {{"name", "Eski"}, {"type", "CUSTOMER"}}}})
        ids[key] = make(body);
    // Inserted by SQL with the system mark set, as the account of a branch.
    ids["sube"] = sql("INSERT INTO accounts (company_id, name, type, is_system) VALUES ('" +
                      company_id_ + "', 'Şube', 'BRANCH', true) RETURNING id")[0][0]
                      .as<std::string>();
    gold(ids["ahmet"], "GOLD_GIVEN", "OUT", 5, 0.5);  // owes us, with labour charged
    gold(ids["berk"], "GOLD_RECEIVED", "IN", 3);      // we owe
    gold(ids["sube"], "INTERCOMPANY_TRANSFER_OUT", "OUT", 2);
    // Possible because this account has no balance; it then serves the filters on archived
    // accounts.
    ASSERT_EQ(post("/accounts/" + ids["eski"] + "/archive", json::object(), owner_).status, 204);
    // The oldest activity first in time: Berk's transaction is the newest.
    sql("UPDATE transactions SET created_at = created_at - interval '40 days' WHERE account_id = "
        "$1",
        ids["ahmet"]);

    // Returns the names in the order of the answer, so each case checks the filter and the sorting
    // together.
    const auto names = [&](const std::string& query) {
        const auto a = get("/accounts?" + query, owner_);
        EXPECT_EQ(a.status, 200) << query << " " << a.body.dump();
        std::vector<std::string> out;
        for (const auto& r : a.body["data"])
            out.push_back(r["name"]);
        return out;
    };
    using Names = std::vector<std::string>;
    // Ahmet, Berk_ and Şube have a balance, and leaving out intercompany accounts drops Şube. A
    // repeated direction widens the filter instead of replacing it. Searches reach the code, the
    // phone and the region as well as the name, whatever the case of the letters. By last activity
    // Berk_ comes first, Ahmet follows with 40 days, and Cem, who has none, comes last. A limit of
    // 2 from offset 1 skips Ahmet.
    const std::vector<std::pair<std::string, Names>> cases = {
        {"", {"Ahmet", "Atölye", "Berk_", "Cem", "Eski", "Şube"}},
        {"type=CUSTOMER&is_archived=false", {"Ahmet", "Berk_", "Cem"}},
        {"is_archived=true", {"Eski"}},
        {"has_balance=true", {"Ahmet", "Berk_", "Şube"}},
        {"has_balance=true&exclude_intercompany=true", {"Ahmet", "Berk_"}},
        {"is_system=true", {"Şube"}},
        {"direction=receivable", {"Ahmet", "Şube"}},
        {"direction=payable&direction=receivable&exclude_intercompany=true", {"Ahmet", "Berk_"}},
        {"search=%25", {"Ahmet"}},
        {"search=_", {"Berk_"}},
        {"search=111", {"Berk_"}},
        {"search=izm", {"Cem"}},
        {"search=%27%22%5C", {}},
        {"sort_by=last_activity&type=CUSTOMER&is_archived=false", {"Berk_", "Ahmet", "Cem"}},
        {"sort_by=overdue&type=CUSTOMER&is_archived=false", {"Ahmet", "Berk_", "Cem"}},
        {"sort_by=vip&type=CUSTOMER&is_archived=false", {"Ahmet", "Berk_", "Cem"}},
        {"sort_by=name&limit=2&offset=1", {"Atölye", "Berk_"}},
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(names(query), expected) << query;
    // Unknown words and numbers out of range are refused rather than ignored, so a mistyped filter
    // cannot pass for an unfiltered list.
    for (const auto& bad : {"sort_by=random", "limit=1000000", "limit=-1", "direction=up",
                            "has_balance=yes", "type=x%27"})
        EXPECT_EQ(get(std::string("/accounts?") + bad, owner_).status, 400) << bad;

    const auto page = get("/accounts?type=CUSTOMER&is_archived=false&include_balance=true", owner_);
    ASSERT_EQ(page.status, 200) << page.body.dump();
    // The archived customer is not counted, nor are the workshop and the branch.
    EXPECT_EQ(page.body["meta"]["total"], 3);
    // The answer is ordered by name, so Ahmet is at index 0 and Cem at index 2.
    const auto& ahmet = page.body["data"][0];
    ASSERT_EQ(ahmet["snapshots"].size(), 1u) << ahmet.dump();
    EXPECT_EQ(ahmet["snapshots"][0]["unit"], "GOLD_HAS");
    // Gold owed to the company is negative: 5 g given and 0.5 g of labour make -5.5. Berk's 3 g,
    // which the company owes, are positive further down.
    EXPECT_DOUBLE_EQ(ahmet["snapshots"][0]["balance"].get<double>(), -5.5);
    EXPECT_EQ(ahmet["net_direction"], "receivable");
    EXPECT_EQ(ahmet["days_since_activity"], 40);
    EXPECT_DOUBLE_EQ(ahmet["labor_has_net"].get<double>(), 0.5);
    EXPECT_EQ(ahmet["tier"], "bronze");
    EXPECT_FALSE(ahmet["last_given_at"].is_null());
    // Ahmet was only given gold, so the date of the last gold taken stays null.
    EXPECT_TRUE(ahmet["last_taken_at"].is_null());
    const auto& cem = page.body["data"][2];
    // Without transactions the direction is "none", and the days and the tier are null and not
    // zero.
    EXPECT_EQ(cem["net_direction"], "none");
    EXPECT_TRUE(cem["days_since_activity"].is_null());
    EXPECT_TRUE(cem["tier"].is_null());
    // Null because no balances were asked for. An account that was asked for and has none gives an
    // empty list instead, as Cem's balance does below.
    EXPECT_TRUE(get("/accounts?type=CUSTOMER", owner_).body["data"][0]["snapshots"].is_null());

    const auto balance = [&](const std::string& key) {
        const auto a = get("/accounts/" + ids[key] + "/balance", owner_);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body["data"];
    };
    EXPECT_EQ(balance("berk")["net_direction"], "payable");
    EXPECT_DOUBLE_EQ(balance("berk")["snapshots"][0]["balance"].get<double>(), 3);
    // Only accounts of the intercompany kind carry this part; for a customer it is null.
    EXPECT_TRUE(balance("berk")["intercompany_summary"].is_null());
    const auto sube = balance("sube");
    EXPECT_DOUBLE_EQ(sube["intercompany_summary"]["total_out"].get<double>(), 2);
    // In less out: 0 - 2 = -2.
    EXPECT_DOUBLE_EQ(sube["intercompany_summary"]["net"].get<double>(), -2);
    EXPECT_EQ(balance("cem")["snapshots"], json::array());

    // The summary bar: Ahmet owes 5.5 (0.5 of it labour), we owe Berk 3; the archived account
    // and other types stay out.
    const auto summary = get("/accounts/summary?type=CUSTOMER", owner_);
    ASSERT_EQ(summary.status, 200) << summary.body.dump();
    const auto& s = summary.body["data"];
    // Net is receivable less payable: 5.5 - 3 = 2.5. Without the labour of 0.5 g the receivable is
    // 5, and the net 5 - 3 = 2.
    for (const auto& [field, value] :
         std::vector<std::pair<const char*, double>>{{"total_receivable_gold", 5.5},
                                                     {"total_payable_gold", 3},
                                                     {"net_gold", 2.5},
                                                     {"total_receivable_gold_ex_labor", 5},
                                                     {"net_gold_ex_labor", 2}})
        EXPECT_NEAR(s[field].get<double>(), value, 1e-9) << field << " " << s.dump();
    // The branch gives the same 2 g out and net -2 here as in its own balance above.
    const auto branch = get("/accounts/summary?type=BRANCH", owner_).body["data"];
    EXPECT_NEAR(branch["intercompany"]["transfer_out"].get<double>(), 2, 1e-9) << branch.dump();
    EXPECT_NEAR(branch["intercompany"]["net"].get<double>(), -2, 1e-9);
    EXPECT_EQ(get("/accounts/summary?type=x%27", owner_).status, 400);
    // The account exists, but the one who asks owns another company.
    EXPECT_EQ(get("/accounts/" + ids["cem"] + "/balance",
                  bearer(registered("yabanci", "yabanci@example.com")["token"]))
                  .status,
              404);
}

}  // namespace
