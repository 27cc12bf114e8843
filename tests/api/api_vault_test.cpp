// The vault against the real brenvika-api and PostgreSQL: the balance sheet and the flows of a
// small company (opening balances, a workshop, labour both ways, a foreign currency, a branch, a
// deleted entry, entries on both sides of a new year in the company zone) equal a plain
// recomputation from the fixture's transactions; refused years and periods.

#include <algorithm>
#include <cmath>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

// One side of an entry. The quantity is a plain positive amount and the sign alone gives the
// direction, so the recomputations can use sign * qty.
struct Line {
    char kind;  // G fine gold, C base-currency cash, F foreign currency
    int sign;   // +1 into the vault, -1 out of it
    double qty;
    std::string currency = {};
    // Set this on gold lines only: line_json sends it for no other kind, while the balance sheet
    // recomputation adds it for whatever line carries it.
    double labour = 0;
};

struct Entry {
    std::string type;
    // An empty key makes save leave account_id out of the request, and the recomputation then
    // books no debt for the entry.
    std::string account;  // key into the accounts, "" for none
    std::string local;    // local time in the company zone
    std::vector<Line> lines;
    // A deleted entry is first saved and then deleted through the API, so the server has to drop
    // it from its sums; both recomputations skip it.
    bool deleted = false;
};

// Labour runs against the gold: labor_in grows with gold given and labor_out with gold taken, as
// flows() fills them.
struct Flow {
    double gold_in = 0, gold_out = 0, cash_in = 0, cash_out = 0, labor_in = 0, labor_out = 0;
};

// The keys serve as account names in the database and as Entry::account; the values are the
// account types. The balance sheet test looks up BRANCH here to keep branch gold apart from other
// debts.
const std::map<std::string, std::string> kAccounts = {{"musteri", "CUSTOMER"},
                                                      {"tedarik", "CUSTOMER"},
                                                      {"atolye", "WORKSHOP"},
                                                      {"sube", "BRANCH"},
                                                      {"gider", "EXPENSE"}};

// Scrap declared on a workshop's gold: it lowers the workshop's gold and never moves the vault,
// whichever way its lines point; the expense entry beside it is what moves the vault.
bool workshop_scrap(const std::string& type) {
    return type == "WORKSHOP_FIRE_LOSS" || type == "WORKSHOP_FIRE_RECOVERY";
}

// Each test works on a company registered in SetUp with one account per kAccounts key. The backend
// itself is started once for the whole suite.
class Vault : public ApiFixture {
  protected:
    static void SetUpTestSuite() { start_backend(); }
    static void TearDownTestSuite() { stop_backend(); }

    void SetUp() override {
        ApiFixture::SetUp();
        const auto owner = registered("kasa", "kasa@example.com");
        company_id_ = owner["company_id"];
        owner_ = bearer(owner["token"]);
        for (const auto& [key, type] : kAccounts) {
            // The returned id is kept under the fixture key, which lets kEntries name accounts
            // before any database row exists.
            accounts_[key] =
                sql("INSERT INTO accounts (company_id, name, type) VALUES ('" + company_id_ +
                    "', '" + key + "', '" + type + "') RETURNING id")[0][0]
                    .as<std::string>();
        }
    }

    // Adds a user to the company and logs in as that user. The row is selected from the owner's,
    // so it takes over the owner's password hash and kPassword works for the new user too.
    httplib::Headers staff(const std::string& username, const std::string& role) {
        sql("INSERT INTO users (company_id, username, name, role, password_hash, email_verified) "
            "SELECT company_id, '" +
            username + "', 'Personel', '" + role +
            "', password_hash, true FROM users WHERE company_id = '" + company_id_ +
            "' AND role = 'OWNER'");
        const auto a = post("/auth/login", {{"username", username}, {"password", kPassword}});
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return bearer(a.body["data"]["token"]);
    }

    static json line_json(const Line& l) {
        json j{{"direction", l.sign > 0 ? "IN" : "OUT"}};
        if (l.kind == 'G') {
            // Fineness 1000 makes the weight equal to the pure grams, so the expected sums need no
            // conversion.
            j.update(
                {{"line_type", "GOLD"}, {"weight_grams", l.qty}, {"millesimal_fineness", 1000}});
            // Without labour all three labour fields stay out of the line. The expected values use
            // labor_has as given here, not a figure worked out from the rate.
            if (l.labour > 0)
                j.update({{"labor_has", l.labour}, {"labor_type", "mm"}, {"labor_rate", 20}});
        } else if (l.kind == 'C') {
            j.update({{"line_type", "CASH"}, {"amount_tl", l.qty}});
        } else {
            j.update(
                {{"line_type", "FOREX"}, {"forex_currency", l.currency}, {"amount_forex", l.qty}});
        }
        return j;
    }

    // Entries are posted without a date, so their time is set afterwards in SQL. The zone name
    // makes PostgreSQL read the text as Istanbul time: 2026-01-01 00:30 is 2025-12-31 21:30 UTC.
    // Rows that name the entry as their parent move with it, or one entry could be split over two
    // periods.
    void move_to(const std::string& id, const std::string& local) {
        sql("UPDATE transactions SET created_at = '" + local +
                " Europe/Istanbul' WHERE id = $1 OR parent_id = $1",
            id);
    }

    // Posts one entry as the owner, moves it to its local time and deletes it if the fixture says
    // so. A failed ASSERT leaves only this method, so the caller's loop goes on to the next entry
    // and later sums fail as well; look at the first failure first.
    void save(const Entry& e) {
        json body{{"type", e.type}, {"lines", json::array()}};
        for (const auto& l : e.lines)
            body["lines"].push_back(line_json(l));
        if (!e.account.empty())
            body["account_id"] = accounts_[e.account];
        const auto a = post("/transactions", body, owner_);
        ASSERT_EQ(a.status, 201) << a.body.dump();
        const std::string id = a.body["data"]["id"];
        // The entry is dated before it is deleted, so the delete acts on an entry of the fixture's
        // period and not on one of today.
        move_to(id, e.local);
        if (e.deleted) {
            const auto d = call("DELETE", "/api/v1/transactions/" + id, std::nullopt, owner_);
            ASSERT_EQ(d.status, 200) << d.body.dump();
        }
    }

    std::string company_id_;
    httplib::Headers owner_;
    std::map<std::string, std::string> accounts_;
};

// The list need not be in date order, since each entry carries its own time. The two entries at
// 23:30 on 31 December and 00:30 on 1 January are one hour apart but belong to different years in
// Istanbul. A change here moves the expected sums by itself, except the December figures in UTC,
// which are written out at the end of the first test.
const std::vector<Entry> kEntries = {
    {"GOLD_GIVEN", "musteri", "2025-03-03 12:00", {{'G', -1, 7.5, "", 0.2}}},
    {"GOLD_RECEIVED", "musteri", "2025-03-05 12:00", {{'G', +1, 4}}, true},
    {"GOLD_RECEIVED", "tedarik", "2025-03-04 12:00", {{'G', +1, 19.9}}},
    {"WORKSHOP_DEPOSIT", "atolye", "2025-04-10 12:00", {{'G', -1, 49.75}}},
    {"WORKSHOP_OUTPUT", "atolye", "2025-05-10 12:00", {{'G', +1, 30}}},
    {"WORKSHOP_FIRE_LOSS", "atolye", "2025-05-11 12:00", {{'G', -1, 1.25}}},
    {"FIRE_LOSS", "gider", "2025-05-11 12:00", {{'G', -1, 1.25}}},
    {"WORKSHOP_FIRE_LOSS", "atolye", "2025-05-12 12:00", {{'G', -1, 0.5}}},
    {"WORKSHOP_FIRE_RECOVERY", "atolye", "2025-05-13 12:00", {{'G', +1, 0.25}}},
    {"FIRE_RECOVERY", "gider", "2025-05-13 12:00", {{'G', +1, 0.25}}},
    {"INTERCOMPANY_TRANSFER_OUT", "sube", "2025-06-01 12:00", {{'G', -1, 15}}},
    {"INTERCOMPANY_PROFIT_IN", "sube", "2025-12-31 23:30", {{'G', +1, 2}}},
    {"CASH_RECEIVED", "musteri", "2025-07-01 12:00", {{'C', +1, 1500.25}}},
    {"FOREX_RECEIVED", "musteri", "2025-08-01 12:00", {{'F', +1, 300, "EUR"}}},
    {"FOREX_GIVEN", "tedarik", "2025-08-02 12:00", {{'F', -1, 120, "GBP"}}},
    {"SPOT_BUY", "", "2025-09-09 12:00", {{'G', +1, 3}, {'C', -1, 250}}},
    {"GOLD_RECEIVED", "tedarik", "2026-01-01 00:30", {{'G', +1, 5, "", 0.3}}},
    {"CASH_GIVEN", "tedarik", "2026-02-01 12:00", {{'C', -1, 200}}},
};

constexpr double kOpeningGold = 100, kOpeningCash = 5000;
// January 2025 has no other entry, so only the opening balance makes it a month with movement.
constexpr const char* kOpeningDay = "2025-01-02 09:00";

// The year and month of a local time text.
int year_of(const std::string& local) {
    // Relies on the fixed form "YYYY-MM-DD HH:MM": the year is the first four characters and the
    // month the two after the first dash.
    return std::stoi(local.substr(0, 4));
}
int month_of(const std::string& local) {
    // stoi reads base 10 by default, so "08" gives 8 despite the leading zero.
    return std::stoi(local.substr(5, 2));
}

// The flows of the live entries (and the opening entry) that `keep` keeps.
Flow flows(const std::function<bool(const std::string& local)>& keep,
           const std::string& only_type = "") {
    Flow f;
    std::vector<Entry> all = kEntries;
    // The opening balance is set through its own endpoint and so is not in kEntries. It is added
    // here to pass through the same period and type filters as the rest.
    all.push_back(
        {"OPENING_BALANCE", "", kOpeningDay, {{'G', +1, kOpeningGold}, {'C', +1, kOpeningCash}}});
    for (const auto& e : all) {
        // Workshop scrap is dropped even when only_type asks for it, so the expected flow of those
        // types is zero.
        if (e.deleted || !keep(e.local) || (!only_type.empty() && e.type != only_type) ||
            workshop_scrap(e.type))
            continue;
        // Foreign currency lines add nothing to a flow. For 2025 this gives 155.15 g in (100 +
        // 19.9 + 30 + 0.25 + 2 + 3) and 73.5 g out (7.5 + 49.75 + 1.25 + 15).
        for (const auto& l : e.lines) {
            if (l.kind == 'G') {
                (l.sign > 0 ? f.gold_in : f.gold_out) += l.qty;
                // A labour accrual follows its line: charged on gold given, owed on gold taken.
                (l.sign < 0 ? f.labor_in : f.labor_out) += l.labour;
            } else if (l.kind == 'C') {
                (l.sign > 0 ? f.cash_in : f.cash_out) += l.qty;
            }
        }
    }
    return f;
}

void expect_near(const json& value, double expected, const std::string& what) {
    // The type check comes first because get<double>() throws on null or text; this way the
    // failure names the field and shows its value.
    ASSERT_TRUE(value.is_number()) << what << ": " << value.dump();
    // The tolerance absorbs binary rounding: sums with amounts such as 19.9 are not exact in a
    // double.
    EXPECT_NEAR(value.get<double>(), expected, 1e-6) << what;
}

TEST_F(Vault, BalanceSheetAndFlowsEqualAPlainRecomputation) {
    // The first amounts differ from the final ones on purpose: if the second call added to them,
    // the gold would open at 160 and the cash at 5001.
    const auto set = call("PUT", "/api/v1/vault/opening-balance",
                          json{{"gold_grams", 60}, {"cash_tl", 1}}.dump(), owner_);
    ASSERT_EQ(set.status, 200) << set.body.dump();
    // Set again: the first opening entry is replaced, not added to.
    const auto reset =
        call("PUT", "/api/v1/vault/opening-balance",
             json{{"gold_grams", kOpeningGold}, {"cash_tl", kOpeningCash}}.dump(), owner_);
    ASSERT_EQ(reset.status, 200) << reset.body.dump();
    // Moves the opening entry to its day in 2025, after the second call has written it. It is
    // found by its type, as the test does not take an id from the reply.
    sql("UPDATE transactions SET created_at = '" + std::string(kOpeningDay) +
        " Europe/Istanbul' WHERE type = 'OPENING_BALANCE' AND company_id = '" + company_id_ + "'");
    for (const auto& e : kEntries)
        save(e);

    // The balance sheet, recomputed line by line from the fixture.
    double vault_gold = kOpeningGold, workshop = 0, labour_recv = 0, labour_pay = 0,
           branch_profit = 0;
    // Positive means the account owes us, negative that we owe it. Each currency and the gold have
    // their own balance; nothing is converted.
    std::map<std::string, std::map<std::string, double>> owed;  // account → unit → owed to us
    // Base-currency cash is filed under "USD" and starts from the opening cash; other currencies
    // start at zero when first touched.
    std::map<std::string, double> vault_money{{"USD", kOpeningCash}};
    for (const auto& e : kEntries) {
        if (e.deleted)
            continue;
        for (const auto& l : e.lines) {
            const std::string unit = l.kind == 'G'   ? "GOLD_HAS"
                                     : l.kind == 'C' ? "USD"
                                                     : l.currency;
            // Must come before the vault sum: the continue keeps scrap out of the vault, the debts
            // and the labour. The workshop goes 49.75 - 30 = 19.75 and then, less 1.25, 0.5 and
            // 0.25, ends at 17.75.
            if (workshop_scrap(e.type)) {
                workshop -= l.qty;
                continue;
            }
            (l.kind == 'G' ? vault_gold : vault_money[unit]) += l.sign * l.qty;
            // Profit from a branch enters the vault but does not lower what the branch owes, so
            // its debt stays at the 15 g sent out.
            if (e.type == "INTERCOMPANY_PROFIT_IN") {
                branch_profit += l.qty;
            } else if (e.account == "gider") {
                // the expense entry's other side is the scrap expense, owed by no one
            } else if (e.account == "atolye" && l.kind == 'G') {
                // Gold leaving the vault has sign -1 and so raises the workshop's stock. That
                // stock is held apart from the debts and does not appear among the receivables.
                workshop -= l.sign * l.qty;
            } else if (!e.account.empty()) {
                // What leaves the vault raises the account's debt: 7.5 g given to "musteri" is
                // -(-1 * 7.5) = +7.5.
                owed[e.account][unit] -= l.sign * l.qty;
            }
            (l.sign < 0 ? labour_recv : labour_pay) += l.labour;
        }
    }
    // Sums the balances of one sign as a positive number, without netting accounts against each
    // other: +7.5 g and -24.9 g give 7.5 receivable and 24.9 payable, not 17.4 payable. The split
    // between branches and others applies to gold only; for money the flag has no effect.
    const auto side = [&](const std::string& unit, bool branches, int sign) {
        double sum = 0;
        for (const auto& [account, units] : owed) {
            const bool branch = kAccounts.at(account) == "BRANCH";
            const auto it = units.find(unit);
            if ((branches == branch || unit != "GOLD_HAS") && it != units.end() &&
                it->second * sign > 0)
                sum += it->second * sign;
        }
        return sum;
    };

    const auto sheet = get("/vault/balance-sheet", owner_);
    ASSERT_EQ(sheet.status, 200) << sheet.body.dump();
    const json& g = sheet.body["data"]["gold"];
    // Branch profit is left out as its gold is already in the vault. The sum is 86.65 + 17.75 +
    // 7.5 + 15 + 0.2 - 24.9 - 0.3 = 101.9.
    const double net = vault_gold + workshop + side("GOLD_HAS", false, 1) +
                       side("GOLD_HAS", true, 1) + labour_recv - side("GOLD_HAS", false, -1) -
                       side("GOLD_HAS", true, -1) - labour_pay;
    // Workshop gold is counted within the physical gold and also reported alone: 86.65 + 17.75 =
    // 104.4.
    for (const auto& [field, expected] : std::vector<std::pair<const char*, double>>{
             {"physical_pure_grams", vault_gold + workshop},
             {"workshop_gold_grams", workshop},
             {"opening_balance_grams", kOpeningGold},
             {"receivables_grams", side("GOLD_HAS", false, 1)},
             {"liabilities_grams", side("GOLD_HAS", false, -1)},
             {"branch_given_grams", side("GOLD_HAS", true, 1)},
             {"branch_received_grams", side("GOLD_HAS", true, -1)},
             {"labor_received_grams", labour_recv},
             {"labor_given_grams", labour_pay},
             {"branch_profit_grams", branch_profit},
             {"net_pure_grams", net}})
        expect_near(g[field], expected, std::string("gold.") + field);

    const json& c = sheet.body["data"]["cash"];
    // 5000 + 1500.25 - 250 - 200 = 6050.25. With 200 receivable and 1500.25 payable the net is
    // 4750.
    expect_near(c["balance_tl"], vault_money["USD"], "cash.balance_tl");
    expect_near(c["receivables_tl"], side("USD", false, 1), "cash.receivables_tl");
    expect_near(c["liabilities_tl"], side("USD", false, -1), "cash.liabilities_tl");
    expect_near(c["net_tl"], vault_money["USD"] + side("USD", false, 1) - side("USD", false, -1),
                "cash.net_tl");
    // EUR covers the receiving side and GBP the giving side. The vault holds -120 GBP, as there
    // was no stock to give from, and the 120 owed to us brings the net to zero.
    for (const std::string unit : {"EUR", "GBP"}) {
        expect_near(c["balance_by_forex"][unit], vault_money[unit], unit + " in the vault");
        expect_near(c["receivables_by_forex"][unit], side(unit, false, 1), unit + " receivable");
        expect_near(c["liabilities_by_forex"][unit], side(unit, false, -1), unit + " payable");
        expect_near(c["net_by_forex"][unit],
                    vault_money[unit] + side(unit, false, 1) - side(unit, false, -1),
                    unit + " net");
    }
    EXPECT_FALSE(c["balance_by_forex"].contains("USD")) << "the base currency is not a forex";

    // The narrower vault reads agree with the sheet.
    const auto gold = get("/vault/gold", owner_);
    ASSERT_EQ(gold.status, 200);
    // Compared exactly and without tolerance, since both values come from the server and should be
    // the same number.
    EXPECT_EQ(gold.body["data"]["physical_pure_grams"], g["physical_pure_grams"]);
    EXPECT_EQ(gold.body["data"]["net_pure_grams"], g["net_pure_grams"]);
    const auto cash = get("/vault/cash", owner_);
    ASSERT_EQ(cash.status, 200);
    EXPECT_EQ(cash.body["data"]["balance_by_forex"], c["balance_by_forex"]);
    const auto opening = get("/vault/opening-balance", owner_);
    ASSERT_EQ(opening.status, 200);
    expect_near(opening.body["data"]["gold_grams"], kOpeningGold, "opening gold");
    expect_near(opening.body["data"]["cash_tl"], kOpeningCash, "opening cash");

    // Flows of a year, of all time, by type and by month, in the company zone.
    struct PeriodCase {
        // Pairs a query with the filter that picks the same entries from the fixture; the two must
        // be changed together.
        std::string query;
        std::function<bool(const std::string&)> keep;
    };
    // A year without entries must still answer with zeros, and no year at all means all time.
    const std::vector<PeriodCase> periods = {
        {"?year=2025", [](const std::string& t) { return year_of(t) == 2025; }},
        {"?year=2026", [](const std::string& t) { return year_of(t) == 2026; }},
        {"?year=2024", [](const std::string&) { return false; }},
        {"", [](const std::string&) { return true; }},
    };
    for (const auto& p : periods) {
        const auto pl = get("/vault/profit-loss" + p.query, owner_);
        ASSERT_EQ(pl.status, 200) << p.query << pl.body.dump();
        const json& d = pl.body["data"];
        const Flow f = flows(p.keep);
        expect_near(d["total_gold_in"], f.gold_in, p.query + " gold in");
        expect_near(d["total_gold_out"], f.gold_out, p.query + " gold out");
        expect_near(d["net_gold"], f.gold_in - f.gold_out, p.query + " net gold");
        expect_near(d["total_cash_in"], f.cash_in, p.query + " cash in");
        expect_near(d["total_cash_out"], f.cash_out, p.query + " cash out");
        expect_near(d["net_cash"], f.cash_in - f.cash_out, p.query + " net cash");
        expect_near(d["net_labor"], f.labor_in - f.labor_out, p.query + " net labour");
        // The types come from the reply. One the fixture lacks in this period is expected to be
        // zero, because flows() then finds no entry for it.
        for (const auto& entry : d["entries"]) {
            const std::string type = entry["transaction_type"];
            const Flow t = flows(p.keep, type);
            expect_near(entry["gold_in"], t.gold_in, p.query + " " + type + " gold in");
            expect_near(entry["gold_out"], t.gold_out, p.query + " " + type + " gold out");
            expect_near(entry["cash_net"], t.cash_in - t.cash_out, p.query + " " + type + " cash");
        }
    }
    for (const int year : {2025, 2026}) {
        const auto ys = get("/vault/yearly-summary?year=" + std::to_string(year), owner_);
        ASSERT_EQ(ys.status, 200) << ys.body.dump();
        // Collects the listed months for the check in the other direction below; the loop over the
        // reply alone would not notice a month left out.
        std::set<int> seen;
        for (const auto& m : ys.body["data"]["months"]) {
            const int month = m["month"];
            seen.insert(month);
            const Flow f = flows(
                [&](const std::string& t) { return year_of(t) == year && month_of(t) == month; });
            const std::string at = std::to_string(year) + "-" + std::to_string(month);
            expect_near(m["gold_in"], f.gold_in, at + " gold in");
            expect_near(m["gold_out"], f.gold_out, at + " gold out");
            expect_near(m["cash_in"], f.cash_in, at + " cash in");
            expect_near(m["cash_out"], f.cash_out, at + " cash out");
            expect_near(m["labor_in"], f.labor_in, at + " labour in");
            expect_near(m["labor_out"], f.labor_out, at + " labour out");
        }
        // Every month with a movement is listed; 23:30 on New Year's Eve is still December.
        for (int month = 1; month <= 12; ++month) {
            const Flow f = flows(
                [&](const std::string& t) { return year_of(t) == year && month_of(t) == month; });
            // Labour needs no term of its own, as it comes only with gold lines. August 2025 has
            // just foreign currency, so its sum is zero and the month need not be listed.
            if (f.gold_in + f.gold_out + f.cash_in + f.cash_out > 0) {
                EXPECT_TRUE(seen.contains(month)) << year << "-" << month;
            }
        }
    }

    // A company that moves to UTC counts its days again: 00:30 on New Year's Day in Istanbul is
    // still 2025 in UTC.
    sql("UPDATE companies SET time_zone = 'UTC' WHERE id = '" + company_id_ + "'");
    // The zone change comes last because every earlier read expects Istanbul days. The stored
    // times stay the same; only the grouping into months changes.
    const auto utc = get("/vault/yearly-summary?year=2025", owner_);
    ASSERT_EQ(utc.status, 200);
    const auto december =
        std::find_if(utc.body["data"]["months"].begin(), utc.body["data"]["months"].end(),
                     [](const json& m) { return m["month"] == 12; });
    // Stops the test before the iterator is dereferenced if December is not listed.
    ASSERT_NE(december, utc.body["data"]["months"].end());
    // The 2 g of 23:30 is at 20:30 UTC and the 5 g of 00:30 at 21:30 UTC, both on 31 December
    // 2025. The 0.3 of labour belongs to the 5 g line and moves with it.
    expect_near((*december)["gold_in"], 2 + 5, "December in UTC");
    expect_near((*december)["labor_out"], 0.3, "December labour in UTC");
}

TEST_F(Vault, RefusesYearsAndPeriodsItCannotRead) {
    struct Case {
        std::string path;
        const char* code;
    };
    // The yearly summary must be given a year, whereas profit-loss without one is a valid request
    // for all time and so is not listed here.
    const std::vector<Case> cases = {
        {"/vault/yearly-summary?year=abc", "INVALID_YEAR"},
        {"/vault/yearly-summary?year=1899", "INVALID_YEAR"},
        {"/vault/yearly-summary?year=99999", "INVALID_YEAR"},
        {"/vault/yearly-summary?year=-2025", "INVALID_YEAR"},
        {"/vault/yearly-summary", "INVALID_YEAR"},
        {"/vault/profit-loss?year=abc", "INVALID_YEAR"},
        {"/vault/profit-loss?year=2025.5", "INVALID_YEAR"},
        {"/vault/trend?period=decade", "INVALID_PERIOD"},
        {"/vault/trend", "INVALID_PERIOD"},
    };
    for (const auto& c : cases) {
        const auto a = get(c.path, owner_);
        EXPECT_EQ(a.status, 400) << c.path;
        EXPECT_EQ(a.body["error"]["code"], c.code) << c.path << ": " << a.body.dump();
    }
    // The company has no entries in this test, so the number of points depends on the period
    // alone: a year comes as 12 points, not as days.
    for (const auto& [period, points] :
         {std::pair{"week", 7}, std::pair{"month", 30}, std::pair{"year", 12}}) {
        const auto a = get(std::string("/vault/trend?period=") + period, owner_);
        ASSERT_EQ(a.status, 200) << a.body.dump();
        EXPECT_EQ(a.body["data"]["points"].size(), static_cast<std::size_t>(points)) << period;
    }
}

// Viewers read the vault and craftsmen do not; only the owner sets the opening balances.
TEST_F(Vault, ReadsAreForOwnersAndViewersAndTheOpeningForTheOwner) {
    const auto viewer = staff("izleyici", "VIEWER");
    const auto craftsman = staff("usta", "CRAFTSMAN");
    for (const char* path : {"/vault/balance-sheet", "/vault/profit-loss", "/vault/gold",
                             "/vault/yearly-summary?year=2026", "/vault/opening-balance"}) {
        EXPECT_EQ(get(path, viewer).status, 200) << path;
        EXPECT_EQ(get(path, craftsman).status, 403) << path;
    }
    // A valid body, so the viewer's 403 can only come from the role. The owner's request below is
    // the reverse: the right role with a negative amount gives 400.
    const std::string body = json{{"gold_grams", 5}}.dump();
    EXPECT_EQ(call("PUT", "/api/v1/vault/opening-balance", body, viewer).status, 403);
    const auto refused =
        call("PUT", "/api/v1/vault/opening-balance", json{{"gold_grams", -5}}.dump(), owner_);
    EXPECT_EQ(refused.status, 400) << refused.body.dump();
    // Counts every transaction of the company, which works because this test saves none and SetUp
    // creates only accounts.
    EXPECT_EQ(
        sql("SELECT count(*) FROM transactions WHERE company_id = '" + company_id_ + "'")[0][0]
            .as<int>(),
        0)
        << "nothing written by the refused requests";
}

TEST_F(Vault, OpeningBalanceTakesForeignCurrenciesAndReplacesThem) {
    const auto base =
        sql("SELECT base_currency FROM companies WHERE id = '" + company_id_ + "'")[0][0]
            .as<std::string>();
    // The base currency is refused as a foreign one, so the test picks a currency that differs
    // from whatever the company uses.
    const std::string other = base == "EUR" ? "GBP" : "EUR";
    const auto set = [&](const json& body) {
        return call("PUT", "/api/v1/vault/opening-balance", body.dump(), owner_);
    };
    const auto opening_forex = [&] {
        return get("/vault/opening-balance", owner_).body["data"]["forex"];
    };
    // Amounts may come as numeric text or as numbers; both are read back as numbers.
    ASSERT_EQ(set({{"gold_grams", 5}, {"forex", {{other, "250.5"}, {"CHF", 10}}}}).status, 200);
    EXPECT_EQ(opening_forex(), json({{"CHF", 10.0}, {other, 250.5}}));
    // With no other entries the vault's foreign currencies are exactly the opening ones.
    const auto sheet = get("/vault/balance-sheet", owner_).body["data"]["cash"]["balance_by_forex"];
    EXPECT_EQ(sheet, json({{"CHF", 10.0}, {other, 250.5}}));

    // Set again: the earlier currencies go with the earlier entry.
    ASSERT_EQ(set({{"forex", {{other, 100}}}}).status, 200);
    // CHF must be gone and the other currency must read 100, not 350.5. This request also shows
    // that gold_grams may be left out.
    EXPECT_EQ(opening_forex(), json({{other, 100.0}}));

    // In this JSON library a braced list of pairs that start with a string becomes an object, so
    // the list case has to use json::array. The text amount fails for not being a number; "250.5"
    // was accepted above.
    const std::vector<std::pair<const char*, json>> refused = {
        {"lower-case code", {{"forex", {{"usd", 1}}}}},
        {"long code", {{"forex", {{"USDT", 1}}}}},
        {"the base currency", {{"forex", {{base, 1}}}}},
        {"negative amount", {{"forex", {{other, -1}}}}},
        {"text amount", {{"forex", {{other, "çok"}}}}},
        {"a list", {{"forex", json::array({1})}}},
    };
    for (const auto& [what, body] : refused) {
        const auto a = set(body);
        EXPECT_EQ(a.status, 400) << what << ": " << a.body.dump();
    }
    // Read once after all the refusals, so a change made by one of them would show here.
    EXPECT_EQ(opening_forex(), json({{other, 100.0}})) << "refusals leave the opening as it was";
}

}  // namespace
