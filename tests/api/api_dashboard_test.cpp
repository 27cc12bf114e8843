// The dashboard's service side against the real brenvika-api (its test-clock build) and
// PostgreSQL: the headline figures, the day nets by company-zone day and feed category (they add
// up to the balance sheet's net position), the featured customers ranked by their labour, and
// the refused queries.

#include <algorithm>
#include <cmath>
#include <fstream>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

// One gold line of an entry. `fine` is a positive weight and `sign` alone carries the direction; a
// `labour` of 0 means that the line is sent without labour fields.
struct Gold {
    int sign;  // +1 into the vault, -1 out of it
    double fine;
    double labour = 0;
};

// A transaction as the tests write it down, filled by position. `deleted` comes last so that the
// tables can leave it out; `save` turns an entry into requests.
struct Entry {
    std::string type;
    std::string account;  // key into the accounts, "" for none
    // Without a zone, as `save` appends Europe/Istanbul before PostgreSQL reads it.
    std::string local;    // Istanbul time
    std::vector<Gold> lines;
    // The entry is first posted like the others and then deleted through the API, so the figures
    // must come out as if it had never been entered.
    bool deleted = false;
};

// One backend serves the whole suite, while each test registers its own company and accounts in
// `SetUp`. Tests whose expectations depend on today call `set_now` first; the others run on the
// unshifted clock.
class Dashboard : public ApiFixture {
  protected:
    // The path given here has to name the file that `write_shift` fills, otherwise `set_now` would
    // not move the service's clock.
    static void SetUpTestSuite() { start_backend({{"BRENVIKA_TEST_CLOCK", "{dir}/clock"}}); }
    static void TearDownTestSuite() { stop_backend(); }

    void SetUp() override {
        ApiFixture::SetUp();
        // Empties the clock file before signing up, since a shift left by the test before would
        // otherwise still be there when the owner's token is issued.
        write_shift(std::nullopt);
        const auto owner = registered("kasa", "kasa@example.com");
        company_id_ = owner["company_id"];
        owner_ = bearer(owner["token"]);
        // The key doubles as the account's name, which lets tests archive an account by name and
        // compare names in answers with keys. Only `gider` is a system account.
        for (const auto& [key, type] :
             {std::pair{"musteri", "CUSTOMER"}, std::pair{"ikinci", "CUSTOMER"},
              std::pair{"ucuncu", "CUSTOMER"}, std::pair{"atolye", "WORKSHOP"},
              std::pair{"gider", "EXPENSE"}, std::pair{"arsiv", "CUSTOMER"},
              std::pair{"bos", "CUSTOMER"}, std::pair{"silinen", "CUSTOMER"}}) {
            accounts_[key] =
                sql("INSERT INTO accounts (company_id, name, type, is_system)"
                    " VALUES ('" +
                    company_id_ + "', '" + key + "', '" + type + "', " +
                    (key == std::string("gider") ? "true" : "false") + ") RETURNING id")[0][0]
                    .as<std::string>();
        }
    }

    // The service's "now" at an instant (RFC 3339), signed in again there.
    void set_now(const std::string& instant) {
        // The shift has to be in the file before the login, so that the new token is issued at the
        // shifted time; the one from `SetUp` dates from the real time.
        write_shift(instant);
        const auto a = post("/auth/login", {{"username", "kasa"}, {"password", kPassword}});
        ASSERT_EQ(a.status, 200) << a.body.dump();
        owner_ = bearer(a.body["data"]["token"]);
    }
    static void write_shift(const std::optional<std::string>& instant) {
        // Opening with `trunc` already empties the file, so returning early for `nullopt` removes
        // an earlier shift.
        std::ofstream out(backend_->pg->dir() + "/clock", std::ios::trunc);
        if (!instant)
            return;
        // PostgreSQL parses the instant, which spares the test a date parser. 2026-03-15T09:00:00Z
        // becomes 1773565200000 milliseconds since the epoch.
        const auto target =
            sql("SELECT (extract(epoch FROM '" + *instant + "'::timestamptz) * 1000)::bigint")[0][0]
                .as<long long>();
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        // The file holds the distance from the real clock, not the instant itself: a target one
        // hour back gives -3600000. The number is flushed when `out` is destroyed at the end of
        // the function, before `set_now` signs in.
        out << (target - real);
    }

    // Reads `owner_` at the time of the call, so entries saved after `set_now` carry the token
    // issued there.
    void save(const Entry& e) { save(e, owner_, accounts_); }
    // Posts the entry, moves it to its day and, where asked, deletes it, in that order. `who` and
    // `accounts` must belong to the same company, since the ids sent come from that map.
    void save(const Entry& e, const httplib::Headers& who,
              const std::map<std::string, std::string>& accounts) {
        json body{{"type", e.type}, {"lines", json::array()}};
        for (const auto& l : e.lines) {
            json line{{"line_type", "GOLD"},
                      {"direction", l.sign > 0 ? "IN" : "OUT"},
                      {"pure_gold_grams", l.fine}};
            // The labour weight is what the tests check; type and rate are the same for each line
            // that has labour. With a labour of 0 the three fields are absent rather than sent as
            // zero.
            if (l.labour > 0)
                line.update({{"labor_has", l.labour}, {"labor_type", "mm"}, {"labor_rate", 20}});
            body["lines"].push_back(line);
        }
        // An entry without an account sends no `account_id` at all. A mistyped key makes `at`
        // throw instead of quietly posting an entry with an empty id.
        if (!e.account.empty())
            body["account_id"] = accounts.at(e.account);
        const auto a = post("/transactions", body, who);
        ASSERT_EQ(a.status, 201) << a.body.dump();
        const std::string id = a.body["data"]["id"];
        // The request carries no date, so the time is set in the table afterwards, also on rows
        // that have this one as parent, to keep them on the same day. "2026-03-14 00:30" in
        // Istanbul is stored as 21:30 UTC on the 13th.
        sql("UPDATE transactions SET created_at = '" + e.local +
                " Europe/Istanbul' WHERE id = $1 OR parent_id = $1",
            id);
        // Deleting comes after the backdating, so the service deletes an entry that already lies
        // on its past day.
        if (e.deleted) {
            const auto d = call("DELETE", "/api/v1/transactions/" + id, std::nullopt, who);
            ASSERT_EQ(d.status, 200) << d.body.dump();
        }
    }

    // date → net of the answer, and the answer's dates in order.
    std::pair<std::map<std::string, double>, std::vector<std::string>> day_nets(
        const std::string& query) {
        const auto a = get("/reports/daily-net" + query, owner_);
        // `EXPECT` and not `ASSERT`, because GoogleTest's fatal assertions only compile in
        // functions that return void.
        EXPECT_EQ(a.status, 200) << query << ": " << a.body.dump();
        std::map<std::string, double> nets;
        std::vector<std::string> dates;
        // The map would hide a repeated or misplaced day, so the dates are also kept as a list;
        // the tests check count and order on that list.
        for (const auto& d : a.body["data"]["days"]) {
            dates.push_back(d["date"]);
            nets[d["date"]] = d["net_gold_grams"].get<double>();
        }
        return {nets, dates};
    }

    // A user of `company` (this one by default) with the owner's password.
    httplib::Headers staff(const std::string& username, const std::string& role,
                           const std::string& company = "") {
        // Copies the password hash from this company's owner, even for a user of another company,
        // which is why `kPassword` signs in the new user without the test hashing anything.
        sql("INSERT INTO users (company_id, username, name, role, password_hash, email_verified) "
            "SELECT '" +
            (company.empty() ? company_id_ : company) + "', '" + username + "', 'Personel', '" +
            role + "', password_hash, true FROM users WHERE company_id = '" + company_id_ +
            "' AND role = 'OWNER'");
        // Signs in by username alone, so a test needs a different username for each user it adds,
        // across companies too.
        const auto a = post("/auth/login", {{"username", username}, {"password", kPassword}});
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return bearer(a.body["data"]["token"]);
    }

    std::string company_id_;
    // Replaced by `set_now`, so requests should read it afresh and not keep an older copy.
    httplib::Headers owner_;
    // Key to account id. A test may add accounts of its own, as the branch test does with `sube`.
    std::map<std::string, std::string> accounts_;
};

// Sunday 2026-03-15, 12:00 in Istanbul.
constexpr const char* kNow = "2026-03-15T09:00:00Z";

// Gold handed to a customer or workshop is still owed, so only labour, losses and unowed gold move
// the net. Giving 10 g with 0.5 labour takes 10 from the vault and adds 10.5 owed: +0.5. A deposit
// of 20 g nets to 0, a loss of 1 g to -1.
const std::vector<Entry> kEntries = {
    // 00:30 in Istanbul is still the 13th in UTC: the labour lands on the 14th.
    {"GOLD_GIVEN", "musteri", "2026-03-14 00:30", {{-1, 10, 0.5}}},
    {"FIRE_LOSS", "gider", "2026-03-15 01:00", {{-1, 2}}},
    {"WORKSHOP_DEPOSIT", "atolye", "2026-03-10 12:00", {{-1, 20}}},
    {"WORKSHOP_FIRE_LOSS", "atolye", "2026-03-10 13:00", {{-1, 1}}},
    {"GOLD_RECEIVED", "musteri", "2026-03-12 12:00", {{+1, 5, 0.3}}, true},
    // Gold bought over the counter: the vault grows with no one owed.
    {"GOLD_RECEIVED", "", "2026-03-11 23:59", {{+1, 4}}},
    // Outside 30 days, inside 90.
    {"GOLD_GIVEN", "musteri", "2026-02-01 12:00", {{-1, 3, 0.7}}},
};

TEST_F(Dashboard, DayNetsAreTheNetPositionsMovesByCompanyDayAndCategory) {
    set_now(kNow);
    for (const auto& e : kEntries)
        save(e);

    // Today counts as one of the 30 days, so the window runs from 14 February to 15 March and
    // leaves out the entry of 1 February.
    const auto [all, dates] = day_nets("?days=30");
    ASSERT_EQ(dates.size(), 30u);
    EXPECT_EQ(dates.front(), "2026-02-14");
    EXPECT_EQ(dates.back(), "2026-03-15");
    // Days not listed must be answered with 0. That includes the 12th, whose only entry was
    // deleted; on the 10th the deposit adds nothing and the loss gives -1.
    const std::map<std::string, double> moved = {
        {"2026-03-14", 0.5}, {"2026-03-15", -2}, {"2026-03-10", -1}, {"2026-03-11", 4}};
    for (const auto& [date, net] : all) {
        const auto it = moved.find(date);
        EXPECT_NEAR(net, it == moved.end() ? 0 : it->second, 1e-9) << date;
    }

    // The categories share out the same moves without overlap: 4.5, -1 and -2 make the 1.5 of the
    // whole window. Gold bought without an account falls under `cari`.
    const struct {
        const char* category;
        std::map<std::string, double> nets;
    } categories[] = {
        {"cari", {{"2026-03-14", 0.5}, {"2026-03-11", 4}}},
        {"workshop", {{"2026-03-10", -1}}},
        {"expense", {{"2026-03-15", -2}}},
    };
    for (const auto& c : categories) {
        const auto [nets, _] = day_nets(std::string("?days=30&category=") + c.category);
        for (const auto& [date, net] : nets) {
            const auto it = c.nets.find(date);
            EXPECT_NEAR(net, it == c.nets.end() ? 0 : it->second, 1e-9)
                << c.category << " " << date;
        }
    }

    // Every entry lies within 90 days: the day nets add up to the balance sheet's net.
    const auto [wide, wide_dates] = day_nets("?days=90");
    // Ninety days back from 15 March begin on 16 December, so the February entry with its 0.7
    // labour is now included.
    ASSERT_EQ(wide_dates.size(), 90u);
    double sum = 0;
    for (const auto& [_, net] : wide)
        sum += net;
    const auto sheet = get("/vault/balance-sheet", owner_);
    ASSERT_EQ(sheet.status, 200) << sheet.body.dump();
    EXPECT_NEAR(sum, sheet.body["data"]["gold"]["net_pure_grams"].get<double>(), 1e-9);
    // The literal sum, 2.2, is checked as well, because two figures that are both zero would also
    // agree with each other.
    EXPECT_NEAR(sum, 0.5 - 2 - 1 + 4 + 0.7, 1e-9);

    // Without days, 30; one day is today alone.
    EXPECT_EQ(day_nets("").second.size(), 30u);
    // The loss was entered at 01:00 in Istanbul, still 22:00 UTC on the 14th, so today's -2
    // appears only if the day starts at the company's midnight.
    const auto [today, today_dates] = day_nets("?days=1");
    ASSERT_EQ(today_dates, std::vector<std::string>{"2026-03-15"});
    EXPECT_NEAR(today.at("2026-03-15"), -2, 1e-9);
}

TEST_F(Dashboard, AnAccountAWorkshopListsCountsAsTheWorkshops) {
    set_now(kNow);
    // `ucuncu` is of type CUSTOMER; only its place in `linked_account_ids` ties it to the
    // workshop. The test shows that this link outweighs the account's type.
    const auto workshop =
        sql("INSERT INTO workshops (company_id, name, type, linked_account_ids) VALUES ('" +
            company_id_ + "', 'Döküm', 'CASTING', ARRAY['" + accounts_["ucuncu"] +
            "']::uuid[]) RETURNING id")[0][0]
            .as<std::string>();
    // Both entries have the same type and day and differ in account and amounts, so 0.4 and 0.1
    // tell which category each went to.
    save({"GOLD_GIVEN", "ucuncu", "2026-03-13 12:00", {{-1, 4, 0.4}}});
    save({"GOLD_GIVEN", "musteri", "2026-03-13 13:00", {{-1, 2, 0.1}}});

    const auto list = get("/transactions?limit=10&exclude_accrual_transactions=true", owner_);
    ASSERT_EQ(list.status, 200) << list.body.dump();
    ASSERT_EQ(list.body["data"].size(), 2u);
    for (const auto& t : list.body["data"]) {
        // The transaction list has to name the workshop for the linked account and give null for
        // the other, in line with the split of the day nets below.
        if (t["account_id"] == accounts_["ucuncu"])
            EXPECT_EQ(t["workshop_id"], workshop);
        else
            EXPECT_TRUE(t["workshop_id"].is_null()) << t.dump();
    }
    EXPECT_NEAR(day_nets("?days=7&category=workshop").first.at("2026-03-13"), 0.4, 1e-9);
    EXPECT_NEAR(day_nets("?days=7&category=cari").first.at("2026-03-13"), 0.1, 1e-9);
}

TEST_F(Dashboard, RefusesDayCountsAndCategoriesItDoesNotKnow) {
    // 0 and 91 lie just outside the accepted range, whose ends 1 and 90 are used above. `%2B7`
    // arrives as "+7". An empty value is refused, unlike a missing parameter, which falls back to
    // 30 days, and category names are case-sensitive.
    const struct {
        const char* query;
        const char* code;
    } cases[] = {
        {"?days=0", "INVALID_DAYS"},
        {"?days=91", "INVALID_DAYS"},
        {"?days=-5", "INVALID_DAYS"},
        {"?days=abc", "INVALID_DAYS"},
        {"?days=", "INVALID_DAYS"},
        {"?days=7.5", "INVALID_DAYS"},
        {"?days=%2B7", "INVALID_DAYS"},
        {"?days=7&category=bank", "INVALID_CATEGORY"},
        {"?category=CARI", "INVALID_CATEGORY"},
        {"?category=", "INVALID_CATEGORY"},
    };
    for (const auto& c : cases) {
        const auto a = get(std::string("/reports/daily-net") + c.query, owner_);
        EXPECT_EQ(a.status, 400) << c.query << ": " << a.body.dump();
        EXPECT_EQ(a.body["error"]["code"], c.code) << c.query;
    }
}

TEST_F(Dashboard, StatsCountTheVaultAndTheAccountsThatTraded) {
    set_now(kNow);
    // Non-zero opening figures show that the headline totals start from the opening balance and
    // not from the transactions alone.
    const auto opening = call("PUT", "/api/v1/vault/opening-balance",
                              json{{"gold_grams", 100}, {"cash_tl", 5000}}.dump(), owner_);
    ASSERT_EQ(opening.status, 200) << opening.body.dump();
    for (const auto& e : std::vector<Entry>{
             {"GOLD_GIVEN", "musteri", "2026-03-01 12:00", {{-1, 10, 0.5}}},
             {"GOLD_RECEIVED", "musteri", "2026-03-02 12:00", {{+1, 4}}},
             {"WORKSHOP_DEPOSIT", "atolye", "2026-03-03 12:00", {{-1, 20}}},
             {"GOLD_GIVEN", "arsiv", "2026-03-04 12:00", {{-1, 1}}},
             {"GOLD_GIVEN", "silinen", "2026-03-05 12:00", {{-1, 3}}, true},
         })
        save(e);
    // Posted directly because `Entry` describes gold lines only. It is not backdated and stays at
    // the service's present time.
    const auto cash = post(
        "/transactions",
        {{"type", "CASH_RECEIVED"},
         {"account_id", accounts_["musteri"]},
         {"lines",
          json::array({{{"line_type", "CASH"}, {"direction", "IN"}, {"amount_tl", 1500.25}}})}},
        owner_);
    ASSERT_EQ(cash.status, 201) << cash.body.dump();
    // Archived only after it has traded: its 1 g stays out of the vault total below, while the
    // account itself drops out of the count.
    sql("UPDATE accounts SET is_archived = true WHERE name = 'arsiv'");

    // A viewer must get the same figures as the owner: 100 - 10 + 4 - 20 - 1 leaves 73 g.
    for (const auto& who : {owner_, staff("izleyici", "VIEWER")}) {
        const auto a = get("/dashboard/stats", who);
        ASSERT_EQ(a.status, 200) << a.body.dump();
        const auto& d = a.body["data"];
        // The workshop's 20 g are out of the vault; the deleted 3 g came back.
        EXPECT_NEAR(d["total_pure_gold_grams"].get<double>(), 100 - 10 + 4 - 20 - 1, 1e-9);
        // The opening 5000 plus the 1500.25 received in cash.
        EXPECT_NEAR(d["total_cash_tl"].get<double>(), 6500.25, 1e-9);
        // musteri and atolye: not the archived one, the one without transactions, the one whose
        // only transaction was deleted, nor the system expense account.
        EXPECT_EQ(d["active_account_count"], 2);
    }
    const auto craftsman = get("/dashboard/stats", staff("usta", "CRAFTSMAN"));
    EXPECT_EQ(craftsman.status, 403) << craftsman.body.dump();
}

TEST_F(Dashboard, TopCustomersAreRankedByTheirNetLabour) {
    // Low floors let small entries reach the tiers. Net labour of 12 passes 10 for platinum, 6 - 1
    // = 5 meets the gold floor exactly, and 1 stays below the silver floor of 2, which leaves
    // bronze.
    sql("UPDATE companies SET tier_floor_platinum_gr = 10, tier_floor_gold_gr = 5,"
        " tier_floor_silver_gr = 2");
    for (const auto& e : std::vector<Entry>{
             {"GOLD_GIVEN", "musteri", "2026-03-01 12:00", {{-1, 10, 6}}},
             {"GOLD_RECEIVED", "musteri", "2026-03-02 12:00", {{+1, 4, 1}}},
             {"GOLD_GIVEN", "ikinci", "2026-03-03 12:00", {{-1, 20, 12}}},
             {"GOLD_GIVEN", "ucuncu", "2026-03-04 12:00", {{-1, 2, 1}}},
             {"GOLD_GIVEN", "arsiv", "2026-03-05 12:00", {{-1, 20, 20}}},
             {"GOLD_GIVEN", "silinen", "2026-03-06 12:00", {{-1, 30, 30}}, true},
             {"WORKSHOP_DEPOSIT", "atolye", "2026-03-07 12:00", {{-1, 30, 8}}},
         })
        save(e);
    sql("UPDATE accounts SET is_archived = true WHERE name = 'arsiv'");

    const auto top = get("/accounts/top", owner_);
    ASSERT_EQ(top.status, 200) << top.body.dump();
    // The scores fit labour as a percentage of the platinum floor, capped at 100: 12 of 10 gives
    // 100, 5 of 10 gives 50, 1 of 10 gives 10. The archived account, the deleted entry and the
    // workshop have enough labour to upset the ranking if they were let in.
    const struct {
        const char* name;
        double labour;
        const char* tier;
        const char* label;
        int score;
    } expected[] = {
        {"ikinci", 12, "platinum", "Platin Müşteri", 100},
        {"musteri", 5, "gold", "Altın Müşteri", 50},
        {"ucuncu", 1, "bronze", "Bronz Müşteri", 10},
    };
    const auto& list = top.body["data"];
    // Must stop the test on a mismatch, as the loop indexes `expected` by the position in the
    // answer.
    ASSERT_EQ(list.size(), std::size(expected)) << list.dump();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& c = list[i];
        EXPECT_EQ(c["name"], expected[i].name);
        EXPECT_EQ(c["id"], accounts_[expected[i].name]);
        // Ranks count from 1, the index from 0.
        EXPECT_EQ(c["tier_rank"], i + 1);
        EXPECT_NEAR(c["labor_has_net"].get<double>(), expected[i].labour, 1e-9);
        EXPECT_EQ(c["tier"], expected[i].tier);
        EXPECT_EQ(c["tier_label"], expected[i].label);
        EXPECT_EQ(c["tier_score"], expected[i].score);
    }

    // The account list, from the postings themselves, agrees on every figure.
    const auto accounts = get("/accounts?sort_by=vip&include_balance=true", owner_);
    ASSERT_EQ(accounts.status, 200) << accounts.body.dump();
    for (const auto& c : list) {
        // Matched by id, because this list also holds accounts that the ranking leaves out, so
        // positions differ.
        const auto it = std::find_if(accounts.body["data"].begin(), accounts.body["data"].end(),
                                     [&](const json& a) { return a["id"] == c["id"]; });
        ASSERT_NE(it, accounts.body["data"].end());
        EXPECT_NEAR((*it)["labor_has_net"].get<double>(), c["labor_has_net"].get<double>(), 1e-9);
        EXPECT_EQ((*it)["tier"], c["tier"]);
        EXPECT_EQ((*it)["tier_score"], c["tier_score"]);
    }

    // The limit cuts the ranking from the end: the first two stay and `ucuncu` drops out.
    const auto two = get("/accounts/top?limit=2", owner_);
    ASSERT_EQ(two.status, 200) << two.body.dump();
    ASSERT_EQ(two.body["data"].size(), 2u);
    EXPECT_EQ(two.body["data"][1]["name"], "musteri");
    for (const auto& bad : {"?limit=0", "?limit=51", "?limit=x", "?limit=-1"})
        EXPECT_EQ(get(std::string("/accounts/top") + bad, owner_).status, 400) << bad;
}

TEST_F(Dashboard, TheAccountListWithoutALimitAnswersEveryAccount) {
    // 120 generated accounts join the 8 from `SetUp`, which makes 128, enough for a silent default
    // page size of 50 or 100 to show.
    sql("INSERT INTO accounts (company_id, name, type) SELECT '" + company_id_ +
        "', 'Müşteri ' || i, 'CUSTOMER' FROM generate_series(1, 120) i");
    const auto all = get("/accounts", owner_);
    ASSERT_EQ(all.status, 200) << all.body.dump();
    EXPECT_EQ(all.body["data"].size(), 128u);
    EXPECT_EQ(all.body["meta"]["total"], 128);
    // An offset of 100 leaves 28 of the 128, so the last page comes back shorter than its limit.
    const auto page = get("/accounts?limit=50&offset=100", owner_);
    ASSERT_EQ(page.status, 200) << page.body.dump();
    EXPECT_EQ(page.body["data"].size(), 28u);
}

TEST_F(Dashboard, BalanceSheetSplitsFireAndExpensesAndProfitLossCarriesLabour) {
    // The weights differ from one another, so a value in the wrong field shows. The deleted 3 g
    // loss and 7 g recovery must not reach either fire figure.
    for (const auto& e : std::vector<Entry>{
             {"FIRE_LOSS", "gider", "2026-03-01 12:00", {{-1, 2}}},
             {"FIRE_RECOVERY", "gider", "2026-03-02 12:00", {{+1, 0.5}}},
             {"EXPENSE_ENTRY", "gider", "2026-03-03 12:00", {{-1, 1}}},
             {"EXPENSE_GAIN", "gider", "2026-03-04 12:00", {{+1, 0.25}}},
             {"FIRE_LOSS", "gider", "2026-03-05 12:00", {{-1, 3}}, true},
             {"FIRE_RECOVERY", "gider", "2026-03-05 13:00", {{+1, 7}}, true},
             {"GOLD_GIVEN", "musteri", "2026-03-06 12:00", {{-1, 10, 0.5}}},
             {"GOLD_RECEIVED", "musteri", "2026-03-07 12:00", {{+1, 4, 0.3}}},
         })
        save(e);
    const auto sheet = get("/vault/balance-sheet", owner_);
    ASSERT_EQ(sheet.status, 200) << sheet.body.dump();
    const auto& gold = sheet.body["data"]["gold"];
    // The net is a cost and therefore positive when losses prevail: 2 - 0.5 + 1 - 0.25 = 2.25.
    for (const auto& [field, value] :
         {std::pair{"fire_loss_grams", 2.0}, std::pair{"fire_recovery_grams", 0.5},
          std::pair{"expense_loss_grams", 1.0}, std::pair{"expense_recovery_grams", 0.25},
          std::pair{"expense_net_grams", 2.25}})
        EXPECT_NEAR(gold[field].get<double>(), value, 1e-9) << field;

    const auto pl = get("/vault/profit-loss", owner_);
    ASSERT_EQ(pl.status, 200) << pl.body.dump();
    // Labour on gold given counts as coming in and labour on gold received as going out, the
    // reverse of the way the metal moves: 0.5 in, 0.3 out, 0.2 net.
    EXPECT_NEAR(pl.body["data"]["total_labor_in"].get<double>(), 0.5, 1e-9);
    EXPECT_NEAR(pl.body["data"]["total_labor_out"].get<double>(), 0.3, 1e-9);
    EXPECT_NEAR(pl.body["data"]["net_labor"].get<double>(), 0.2, 1e-9);
}

TEST_F(Dashboard, BranchBalancesReadEachBranchsBooksAndTheTransfersToIt) {
    // Inserts a company under this one and returns its id, which the test needs for the linked
    // account, the branch's user and the expected answer.
    const auto branch = [&](const std::string& name, bool archived) {
        return sql("INSERT INTO companies (parent_company_id, name, is_archived) VALUES ('" +
                   company_id_ + "', '" + name + "', " + (archived ? "true" : "false") +
                   ") RETURNING id")[0][0]
            .as<std::string>();
    };
    const auto a = branch("Şube A", false);
    const auto b = branch("Şube B", false);
    // Its id is not needed; it exists to show that an archived branch is left out of the answer,
    // which must list two.
    branch("Kapanan Şube", true);

    // In the main company's books, the account of branch A.
    accounts_["sube"] = sql("INSERT INTO accounts (company_id, name, type,"
                            " linked_partner_company_id) VALUES ('" +
                            company_id_ + "', 'Şube A', 'BRANCH', '" + a + "') RETURNING id")[0][0]
                            .as<std::string>();
    // Transfers stand in the main company's books and are seen from there: 15 g out is given, 4 g
    // in is received, 2 g is profit. The deleted 9 g must not add to what was given.
    for (const auto& e : std::vector<Entry>{
             {"INTERCOMPANY_TRANSFER_OUT", "sube", "2026-03-01 12:00", {{-1, 15}}},
             {"INTERCOMPANY_TRANSFER_IN", "sube", "2026-03-02 12:00", {{+1, 4}}},
             {"INTERCOMPANY_PROFIT_IN", "sube", "2026-03-03 12:00", {{+1, 2}}},
             {"INTERCOMPANY_TRANSFER_OUT", "sube", "2026-03-04 12:00", {{-1, 9}}, true},
         })
        save(e);

    // Branch A's own trade, entered by its own user.
    const auto branch_owner = staff("subea", "OWNER", a);
    // The branch has accounts of its own under the same keys, so a separate map keeps the ids of
    // the two companies apart.
    std::map<std::string, std::string> branch_accounts;
    for (const auto& [key, type] :
         {std::pair{"musteri", "CUSTOMER"}, std::pair{"gider", "EXPENSE"}}) {
        branch_accounts[key] = sql("INSERT INTO accounts (company_id, name, type) VALUES ('" + a +
                                   "', '" + key + "', '" + type + "') RETURNING id")[0][0]
                                   .as<std::string>();
    }
    // These go in with the branch user's token, so they belong to the branch's books and not to
    // the main company's.
    for (const auto& e : std::vector<Entry>{
             {"GOLD_GIVEN", "musteri", "2026-03-01 12:00", {{-1, 10, 0.5}}},
             {"GOLD_RECEIVED", "musteri", "2026-03-02 12:00", {{+1, 3, 0.2}}},
             {"GOLD_RECEIVED", "", "2026-03-03 12:00", {{+1, 7}}},
             {"FIRE_LOSS", "gider", "2026-03-04 12:00", {{-1, 1}}},
         })
        save(e, branch_owner, branch_accounts);

    const auto answer = get("/sub-companies/balance-summary", owner_);
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    const auto& d = answer.body["data"];
    ASSERT_EQ(d["branches"].size(), 2u) << d.dump();
    const auto& first = d["branches"][0];
    const auto& second = d["branches"][1];
    EXPECT_EQ(first["company_id"], a);
    EXPECT_EQ(first["name"], "Şube A");
    EXPECT_EQ(second["company_id"], b);
    // Net and physical gold come from the branch's own books: 0.5 - 0.2 + 7 - 1 = 6.3 and -10 + 3
    // + 7 - 1 = -1. The transfers are reported beside them and change neither; their own net is 4
    // + 2 - 15 = -9.
    const std::map<std::string, double> figures_a = {
        {"net_pure_grams", 0.5 - 0.2 + 7 - 1}, {"physical_pure_grams", -10 + 3 + 7 - 1},
        {"labor_received_grams", 0.5},         {"labor_given_grams", 0.2},
        {"transfer_given_grams", 15},          {"transfer_received_grams", 4},
        {"transfer_profit_grams", 2},          {"transfer_net_grams", 4 + 2 - 15},
    };
    // Branch B has no entries and must still appear, with zeros, so the totals have to equal the
    // figures of branch A.
    for (const auto& [field, value] : figures_a) {
        EXPECT_NEAR(first[field].get<double>(), value, 1e-9) << field;
        EXPECT_NEAR(second[field].get<double>(), 0, 1e-9) << field;
        EXPECT_NEAR(d["total"][field].get<double>(), value, 1e-9) << "total " << field;
    }

    // The branch's own balance sheet tells the same net.
    const auto sheet = get("/vault/balance-sheet", branch_owner);
    ASSERT_EQ(sheet.status, 200) << sheet.body.dump();
    // The branch asks with its own token here, so the summary read by the parent is checked
    // against a second endpoint.
    EXPECT_NEAR(sheet.body["data"]["gold"]["net_pure_grams"].get<double>(),
                first["net_pure_grams"].get<double>(), 1e-9);

    // A branch sees no branches of its own; a craftsman sees none at all.
    const auto of_branch = get("/sub-companies/balance-summary", branch_owner);
    // An owner without branches gets a successful answer with an empty list, whereas the role
    // without access is refused with 403.
    ASSERT_EQ(of_branch.status, 200) << of_branch.body.dump();
    EXPECT_TRUE(of_branch.body["data"]["branches"].empty());
    EXPECT_EQ(get("/sub-companies/balance-summary", staff("usta", "CRAFTSMAN")).status, 403);
}

}  // namespace
