// The reports against the real brenvika-api and PostgreSQL: an account's statement (running
// balances, opening and closing, bounds as days and as instants, the fineness list), the income
// and expense rows by side, the activity summary, the notification preferences with their
// ranges, and a Drive export through the recording provider; refused dates, ids and values.

#include <cmath>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

// One backend serves the whole suite, while the company, its owner and two accounts are made anew
// before each test. The tests build a history through save, which posts entries and then moves
// them to fixed local times, and compare the reports with sums worked out by hand.
class Reports : public ApiFixture {
  protected:
    static void SetUpTestSuite() {
        // The recording provider writes into the backend's own directory, where the Drive test
        // later reads drive.jsonl back.
        start_backend({{"DRIVE_PROVIDER", "record:{dir}/drive.jsonl"}});
    }
    static void TearDownTestSuite() { stop_backend(); }

    void SetUp() override {
        // The base set-up has to come first: the same username and address are registered again
        // before each test and must be free.
        ApiFixture::SetUp();
        const auto owner = registered("rapor", "rapor@example.com");
        company_id_ = owner["company_id"];
        owner_ = bearer(owner["token"]);
        // The accounts go straight into the table, so no test here depends on an account endpoint.
        // The map key doubles as the account's name and as the handle the tests use to find its
        // id.
        for (const auto& [key, type] :
             std::map<std::string, std::string>{{"musteri", "CUSTOMER"}, {"atolye", "WORKSHOP"}}) {
            accounts_[key] =
                sql("INSERT INTO accounts (company_id, name, type) VALUES ('" + company_id_ +
                    "', '" + key + "', '" + type + "') RETURNING id")[0][0]
                    .as<std::string>();
        }
    }

    // Adds a colleague to the owner's company by copying the owner's row with another name and
    // role. The password hash is copied too, which is why the login below succeeds with kPassword.
    httplib::Headers staff(const std::string& username, const std::string& role) {
        sql("INSERT INTO users (company_id, username, name, role, password_hash, email_verified) "
            "SELECT company_id, '" +
            username + "', 'Personel', '" + role +
            "', password_hash, true FROM users WHERE company_id = '" + company_id_ +
            "' AND role = 'OWNER'");
        const auto a = post("/auth/login", {{"username", username}, {"password", kPassword}});
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return bearer(a.body["data"]["token"]);
    }

    // A gold line of fineness 1000 unless given; `labour` fine grams of labour on it.
    std::string save(const std::string& type, const std::string& account, const std::string& local,
                     json line, bool deleted = false) {
        // The account is given by its key in accounts_, not by its id. A key that SetUp did not
        // fill would be added by the lookup with an empty id.
        json body{{"type", type}, {"account_id", accounts_[account]}, {"lines", {line}}};
        const auto a = post("/transactions", body, owner_);
        EXPECT_EQ(a.status, 201) << a.body.dump();
        const std::string id = a.body["data"]["id"];
        // The post takes no time, so the entry is moved afterwards. Rows whose parent_id is this
        // entry move with it; otherwise the parts of one entry would fall into different periods.
        // The zone name makes the given time Istanbul local time, so 12:00 is stored as 09:00 UTC.
        sql("UPDATE transactions SET created_at = '" + local +
                " Europe/Istanbul' WHERE id = $1 OR parent_id = $1",
            id);
        if (deleted)
            EXPECT_EQ(call("DELETE", "/api/v1/transactions/" + id, std::nullopt, owner_).status,
                      200);
        return id;
    }

    static json gold(const char* direction, double grams, double fineness = 1000,
                     double labour = 0) {
        // The weight is raw, not fine: 5 g at fineness 800 counts as 5 × 800 / 1000 = 4 g in the
        // balances.
        json j{{"line_type", "GOLD"},
               {"direction", direction},
               {"weight_grams", grams},
               {"millesimal_fineness", fineness}};
        // Without labour the three fields are left out altogether rather than sent as zero.
        if (labour > 0)
            j.update({{"labor_has", labour}, {"labor_type", "mm"}, {"labor_rate", 20}});
        return j;
    }

    // The customer's history: labour on gold given, gold and cash taken, a deleted entry.
    void seed_customer() {
        // In fine gold the balance runs −10.5, then −6.5 after 5 g of 800, and −7.5 after the last
        // gram given. The deleted 2 g would make it −5.5, so a report that still counted them
        // would show it. Cash ends at 100.
        save("GOLD_GIVEN", "musteri", "2025-03-01 10:00", gold("OUT", 10, 1000, 0.5));
        save("GOLD_RECEIVED", "musteri", "2025-03-05 12:00", gold("IN", 5, 800));
        save("CASH_RECEIVED", "musteri", "2025-03-06 12:00",
             {{"line_type", "CASH"}, {"direction", "IN"}, {"amount_tl", 100}});
        save("GOLD_RECEIVED", "musteri", "2025-03-07 12:00", gold("IN", 2), true);
        save("GOLD_GIVEN", "musteri", "2025-03-10 12:00", gold("OUT", 1));
    }

    // Asks for the customer's statement as the owner. The query is appended to an existing
    // parameter, so it must be empty or begin with an ampersand.
    json statement(const std::string& query) {
        const auto a =
            get("/reports/account-statement?account_id=" + accounts_["musteri"] + query, owner_);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body["data"];
    }

    std::string company_id_;
    httplib::Headers owner_;
    std::map<std::string, std::string> accounts_;
};

// A value that is not a number is reported with its text and becomes NaN. NaN is near nothing, so
// the comparison that uses it fails as well, and the test goes on without an exception.
double num(const json& v) {
    EXPECT_TRUE(v.is_number()) << v.dump();
    return v.is_number() ? v.get<double>() : NAN;
}

TEST_F(Reports, StatementRunsTheBalancesOverTheWholeHistory) {
    seed_customer();
    const auto all = statement("");
    const auto& entries = all["entries"];
    ASSERT_EQ(entries.size(), 4u) << all.dump();  // the deleted entry is gone
    // Newest first; each running balance is the one before it plus its own change.
    double gold = num(all["opening_gold"]), cash = num(all["opening_cash"]);
    // The walk goes backwards, from oldest to newest, because a running balance can only be
    // rebuilt from the opening one forwards. With the seeded history the gold steps are −10.5,
    // −6.5, −6.5 for the cash entry, and −7.5.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        gold += num((*it)["delta_gold"]);
        cash += num((*it)["delta_cash"]);
        EXPECT_NEAR(num((*it)["running_gold"]), gold, 1e-9) << it->dump();
        EXPECT_NEAR(num((*it)["running_cash"]), cash, 1e-9) << it->dump();
    }
    // Gold given counts against the account and gold taken counts for it, hence −7.5 in all.
    EXPECT_NEAR(num(all["closing_gold"]), -10.5 + 4 - 1, 1e-9);
    EXPECT_NEAR(num(all["closing_cash"]), 100, 1e-9);
    // The first entry: 10 fine given and 0.5 of labour charged, one change of the account.
    const auto& first = entries.back();
    EXPECT_EQ(first["type"], "GOLD_GIVEN");
    EXPECT_NEAR(num(first["delta_gold"]), -10.5, 1e-9);
    EXPECT_NEAR(num(first["gold_out"]), 10, 1e-9);
    // The two labour columns are added up, so the check holds the amount but not the column it
    // stands in.
    EXPECT_NEAR(num(first["labor_out"]) + num(first["labor_in"]), 0.5, 1e-9);
    // The raw weight is that of the metal alone; the 0.5 of labour is not part of it.
    EXPECT_NEAR(num(first["raw_weight"]), 10, 1e-9);
}

TEST_F(Reports, StatementBoundsAsDaysAndAsInstantsAgree) {
    seed_customer();
    struct Case {
        std::string query;
        std::vector<std::string> types;  // newest first
        double opening_gold, closing_gold, closing_cash;
    };
    // The opening balance carries what happened before the first bound and the closing one adds
    // the period to it. From 5 to 6 March that is −10.5 from the 1st, plus 4, giving −6.5. A
    // period with no entries still carries both, as the April case shows with −7.5 twice.
    const std::vector<Case> cases = {
        // Company-zone days: the whole of 5 and 6 March.
        {"&from_date=2025-03-05&to_date=2025-03-06",
         {"CASH_RECEIVED", "GOLD_RECEIVED"},
         -10.5,
         -6.5,
         100},
        // The screen's form: local midnight and 23:59:59.999 in UTC (Istanbul is UTC+3).
        {"&from_date=2025-03-04T21:00:00.000Z&to_date=2025-03-06T20:59:59.999Z",
         {"CASH_RECEIVED", "GOLD_RECEIVED"},
         -10.5,
         -6.5,
         100},
        // Ending before noon of the 6th leaves the cash out of the period and of the closing.
        {"&from_date=2025-03-04T21:00:00.000Z&to_date=2025-03-06T08:59:59.999Z",
         {"GOLD_RECEIVED"},
         -10.5,
         -6.5,
         0},
        {"&to_date=2025-03-01", {"GOLD_GIVEN"}, 0, -10.5, 0},
        {"&from_date=2025-04-01", {}, -7.5, -7.5, 100},
    };
    for (const auto& c : cases) {
        const auto s = statement(c.query);
        std::vector<std::string> types;
        for (const auto& e : s["entries"])
            types.push_back(e["type"]);
        // Comparing the whole list checks the order as well as the selection.
        EXPECT_EQ(types, c.types) << c.query;
        EXPECT_NEAR(num(s["opening_gold"]), c.opening_gold, 1e-9) << c.query;
        EXPECT_NEAR(num(s["closing_gold"]), c.closing_gold, 1e-9) << c.query;
        EXPECT_NEAR(num(s["closing_cash"]), c.closing_cash, 1e-9) << c.query;
    }
    // The gold of the period per fineness: 5 g of 800 taken is 4 g fine.
    const auto s = statement("&from_date=2025-03-05&to_date=2025-03-06");
    // The cash entry adds no row here, and the gold of fineness 1000 lies outside these two days.
    ASSERT_EQ(s["millesimals"].size(), 1u) << s.dump();
    const auto& m = s["millesimals"][0];
    EXPECT_NEAR(num(m["millesimal"]), 800, 1e-9);
    EXPECT_NEAR(num(m["raw_in"]), 5, 1e-9);
    EXPECT_NEAR(num(m["pure_in"]), 4, 1e-9);
    EXPECT_NEAR(num(m["raw_out"]) + num(m["pure_out"]), 0, 1e-9);
}

TEST_F(Reports, RefusesMalformedDatesAndAccounts) {
    const std::string base = "/reports/account-statement?account_id=" + accounts_["musteri"];
    // In turn: a day and a month that do not exist, plain text, a short year, hour 25, an instant
    // without a zone, seven digits of fraction, and a stray letter after a good day.
    for (const std::string bad :
         {"2025-02-30", "2025-13-01", "abc", "25-03-01", "2025-03-01T25:00:00Z",
          "2025-03-01T10:00:00", "2025-03-01T10:00:00.1234567Z", "2025-03-01X"}) {
        for (const std::string field : {"from_date", "to_date"}) {
            // The prefixes end in an ampersand or a question mark, so the field can follow
            // directly. Only one bound is sent at a time, which ties the field named in the error
            // to the bad value.
            for (const std::string path : {base + "&", std::string("/reports/income-expense?"),
                                           std::string("/reports/activity-summary?")}) {
                const auto a = get(path + field + "=" + bad, owner_);
                EXPECT_EQ(a.status, 400) << path << field << "=" << bad;
                EXPECT_EQ(a.body["error"]["code"], "INVALID_DATE") << a.body.dump();
                EXPECT_EQ(a.body["error"]["details"][0]["field"], field) << a.body.dump();
            }
        }
    }
    EXPECT_EQ(get("/reports/account-statement?account_id=x", owner_).body["error"]["code"],
              "INVALID_ACCOUNT_ID");
    // Leaving the account out is a bad request, not an empty statement.
    EXPECT_EQ(get("/reports/account-statement", owner_).status, 400);
    // Another company's account is not found, whatever its id.
    const auto other = registered("baska", "baska@example.com");
    const auto a = get("/reports/account-statement?account_id=" + accounts_["musteri"],
                       bearer(other["token"]));
    EXPECT_EQ(a.status, 404) << a.body.dump();
    EXPECT_EQ(a.body["error"]["code"], "ACCOUNT_NOT_FOUND");
    // The reports are not the craftsman's.
    EXPECT_EQ(get("/reports/income-expense", staff("usta", "CRAFTSMAN")).status, 403);
}

TEST_F(Reports, IncomeAndExpenseSplitEachCodeBySide) {
    // The customer's entries stay in the period on purpose: of these only the labour may turn up
    // among income and expense.
    seed_customer();
    save("FIRE_RECOVERY", "atolye", "2025-03-08 12:00", gold("IN", 1.5));
    save("FIRE_LOSS", "atolye", "2025-03-09 12:00", gold("OUT", 0.7));
    // This loss lies in May. Counted by mistake, it would raise the March loss from 0.7 to 9.7.
    save("FIRE_LOSS", "atolye", "2025-05-09 12:00", gold("OUT", 9));
    const auto a = get("/reports/income-expense?from_date=2025-03-01&to_date=2025-03-31", owner_);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    std::map<std::string, double> seen;  // code/side/unit → balance
    for (const auto& r : a.body["data"])
        seen[r["account_code"].get<std::string>() + "/" + r["account_type"].get<std::string>() +
             "/" + r["unit"].get<std::string>()] = num(r["balance"]);
    // Income carries a minus sign and expense a plus. Code 7010 appears on both sides, so recovery
    // and loss stay two rows and are not netted to −0.8.
    const std::map<std::string, double> expected = {
        {"6010/INCOME/GOLD_HAS", -0.5},
        {"7010/INCOME/GOLD_HAS", -1.5},
        {"7010/EXPENSE/GOLD_HAS", 0.7},
    };
    // The sizes are compared first because the loop below looks only at expected keys and would
    // pass over a surplus row.
    ASSERT_EQ(seen.size(), expected.size()) << a.body.dump();
    for (const auto& [key, value] : expected)
        EXPECT_NEAR(seen[key], value, 1e-9) << key;

    // The summary of the same month: customer trade, scrap both ways, the open position now.
    const auto s = get("/reports/activity-summary?from_date=2025-03-01&to_date=2025-03-31", owner_);
    ASSERT_EQ(s.status, 200) << s.body.dump();
    const auto& d = s.body["data"];
    // These are the customer's four remaining entries. The two workshop entries of March are
    // counted under groups instead.
    EXPECT_EQ(d["transaction_count"], 4);
    EXPECT_EQ(d["cash_transaction_count"], 1);
    // Both gold figures are fine grams without labour: 5 g of 800 is 4 taken, and 10 + 1 is 11
    // given.
    EXPECT_NEAR(num(d["gold_in_grams"]), 4, 1e-9);
    EXPECT_NEAR(num(d["gold_out_grams"]), 11, 1e-9);
    EXPECT_NEAR(num(d["labor_income_grams"]), 0.5, 1e-9);
    EXPECT_NEAR(num(d["expense_fire_recovery_grams"]), 1.5, 1e-9);
    EXPECT_NEAR(num(d["expense_fire_loss_grams"]), 0.7, 1e-9);
    EXPECT_EQ(d["open_accounts"], 1);
    // The customer's balance of −7.5 appears here as a positive amount to be received, and with
    // nothing owed the other way the net is the same.
    EXPECT_NEAR(num(d["total_receivable"]), 7.5, 1e-9);
    EXPECT_NEAR(num(d["net"]), 7.5, 1e-9);
    ASSERT_EQ(d["top_accounts"].size(), 1u);
    EXPECT_EQ(d["top_accounts"][0]["account_id"], accounts_["musteri"]);
    EXPECT_EQ(d["period_label"], "01.03.2025 – 31.03.2025");
    EXPECT_FALSE(d.contains("period"));
    ASSERT_EQ(d["groups"].size(), 1u) << d.dump();
    EXPECT_EQ(d["groups"][0]["key"], "workshop");
    EXPECT_EQ(d["groups"][0]["transaction_count"], 2);
    // Profit in gold: labour 0.5 + recovery 1.5 − loss 0.7.
    ASSERT_EQ(d["profit"].size(), 1u) << d.dump();
    EXPECT_NEAR(num(d["profit"][0]["net"]), 1.3, 1e-9);
}

TEST_F(Reports, PreferencesKeepTheirRanges) {
    const auto list = get("/notification-preferences", owner_);
    ASSERT_EQ(list.status, 200) << list.body.dump();
    json backup;
    // If the type is missing from the list, backup stays null and the object check below stops the
    // test.
    for (const auto& p : list.body["data"])
        if (p["type"] == "BACKUP_OVERDUE")
            backup = p;
    ASSERT_TRUE(backup.is_object());
    EXPECT_EQ(backup["config"]["threshold_days"], 7);
    EXPECT_EQ(backup["has_threshold_days"], true);
    EXPECT_EQ(backup["enabled"], true);

    struct Case {
        std::string type;
        std::string body;
        int status;
        std::string field;
    };
    // The refused values come first and the accepted ones last, so the final reading shows what
    // the accepted ones stored. For the backup threshold 0 and 366 are refused while 365 is taken.
    const std::vector<Case> cases = {
        {"BACKUP_OVERDUE", R"({"config":{"threshold_days":0}})", 400, "config.threshold_days"},
        {"BACKUP_OVERDUE", R"({"config":{"threshold_days":366}})", 400, "config.threshold_days"},
        {"BACKUP_OVERDUE", R"({"config":{"threshold_days":"abc"}})", 400, "config.threshold_days"},
        {"LARGE_TRANSACTION", R"({"config":{"min_grams":10001}})", 400, "config.min_grams"},
        {"ACCOUNT_DEBT_OVERDUE", R"({"config":{"overdue_days":91}})", 400, "config.overdue_days"},
        {"ACCOUNT_DEBT_OVERDUE", R"({"enabled":"yes"})", 400, "enabled"},
        {"NO_SUCH_TYPE", R"({"enabled":false})", 404, ""},
        {"BACKUP_OVERDUE", R"({"enabled":false,"config":{"threshold_days":365}})", 200, ""},
        {"LARGE_TRANSACTION", R"({"config":{"min_grams":1}})", 200, ""},
    };
    for (const auto& c : cases) {
        const auto a = call("PUT", "/api/v1/notification-preferences/" + c.type, c.body, owner_);
        EXPECT_EQ(a.status, c.status) << c.type << " " << c.body << " " << a.body.dump();
        // An empty field marks the cases without a field to blame: the unknown type and the
        // accepted changes.
        if (!c.field.empty()) {
            EXPECT_EQ(a.body["error"]["details"][0]["field"], c.field) << a.body.dump();
        }
    }
    std::map<std::string, json> now;
    const auto after = get("/notification-preferences", owner_);
    for (const auto& p : after.body["data"])
        now[p["type"].get<std::string>()] = p;
    EXPECT_EQ(now["BACKUP_OVERDUE"]["enabled"], false);
    EXPECT_EQ(now["BACKUP_OVERDUE"]["config"]["threshold_days"], 365);
    EXPECT_EQ(now["LARGE_TRANSACTION"]["config"]["min_grams"], 1);
    EXPECT_EQ(now["LARGE_TRANSACTION"]["enabled"], true);  // untouched by a threshold change
    // A viewer reads them but changes nothing.
    const auto viewer = staff("izleyici", "VIEWER");
    EXPECT_EQ(get("/notification-preferences", viewer).status, 200);
    EXPECT_EQ(call("PUT", "/api/v1/notification-preferences/BACKUP_OVERDUE", R"({"enabled":true})",
                   viewer)
                  .status,
              403);
}

TEST_F(Reports, DriveExportGoesThroughTheProvider) {
    // The rows are spelled out with json::array because a braced list of two-string pairs would be
    // read as an object, not as a list of rows.
    const json sheet{{"company_name", "Altın Kuyumculuk"},
                     {"report_name", "Cari Ekstre - musteri"},
                     {"headers", {"Tarih / Saat", "Belge"}},
                     {"rows", json::array({json::array({"01/03/2025 10:00:00", "#1"})})}};
    const auto a = post("/reports/export/google-drive-sheet", sheet, owner_);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body["data"]["file_name"], "Cari Ekstre - musteri.xlsx");
    const auto recorded = read_file(backend_->pg->dir() + "/drive.jsonl");
    ASSERT_FALSE(recorded.empty());
    // The search for a line break starts before the final one, so it finds the end of the previous
    // record. With a single record nothing is found, and npos + 1 wraps to 0, which takes the
    // whole text.
    const auto last = json::parse(recorded.substr(recorded.rfind('\n', recorded.size() - 2) + 1));
    EXPECT_EQ(last["rows"], sheet["rows"]);
    EXPECT_EQ(last["company_name"], "Altın Kuyumculuk");

    // A header that is a number, a row that is text instead of a list of cells, and a body without
    // a report name.
    for (const json& bad : {json{{"report_name", "x"}, {"headers", {1}}, {"rows", json::array()}},
                            json{{"report_name", "x"}, {"headers", json::array()}, {"rows", {"a"}}},
                            json{{"headers", json::array()}, {"rows", json::array()}}}) {
        const auto r = post("/reports/export/google-drive-sheet", bad, owner_);
        EXPECT_EQ(r.status, 400) << bad.dump() << r.body.dump();
    }
}

}  // namespace
