// The ledger against the real brenvika-api and PostgreSQL: the list and its totals over a small
// company, for a table of filters, against a plain recomputation from the fixture and the
// postings; refused inputs that leave nothing written; deletion as a reversal.

#include <algorithm>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

// One fixture transaction, as the plain recomputation sees it.
struct Seeded {
    std::string id;
    std::string type;
    std::string account;  // key into the accounts map, "" for none
    std::string day;      // calendar day in the company zone (Europe/Istanbul)
    double fineness;      // of its gold line, 0 for none
    bool labour;
};

class Ledger : public ApiFixture {
  protected:
    static void SetUpTestSuite() { start_backend(); }
    static void TearDownTestSuite() { stop_backend(); }

    void SetUp() override {
        ApiFixture::SetUp();
        const auto owner = registered("kasa", "kasa@example.com");
        company_id_ = owner["company_id"];
        owner_ = bearer(owner["token"]);
        for (const auto& [key, type] :
             {std::pair{"musteri", "CUSTOMER"}, std::pair{"atolye", "WORKSHOP"},
              std::pair{"sube", "BRANCH"}}) {
            accounts_[key] =
                sql("INSERT INTO accounts (company_id, name, type) VALUES ('" + company_id_ +
                    "', '" + key + "', '" + type + "') RETURNING id")[0][0]
                    .as<std::string>();
        }
    }

    json gold(const char* direction, double weight, double fineness, double labour = 0) {
        json l{{"line_type", "GOLD"},
               {"direction", direction},
               {"weight_grams", weight},
               {"millesimal_fineness", fineness}};
        if (labour > 0)
            l.update({{"labor_has", labour}, {"labor_type", "mm"}, {"labor_rate", 20}});
        return l;
    }

    // Creates the transaction and moves it to noon of `day` in the company zone.
    std::string create(const std::string& type, const std::string& account, const std::string& day,
                       const json& lines) {
        json body{{"type", type}, {"lines", lines}};
        if (!account.empty())
            body["account_id"] = accounts_[account];
        const auto a = post("/transactions", body, owner_);
        EXPECT_EQ(a.status, 201) << a.body.dump();
        const std::string id = a.body["data"]["id"];
        const std::string at = day + " 12:00:00 Europe/Istanbul";
        sql("UPDATE transactions SET created_at = '" + at + "' WHERE id = $1 OR parent_id = $1",
            id);
        return id;
    }

    std::vector<Seeded> seed() {
        std::vector<Seeded> s;
        const auto add = [&](const char* type, const char* account, const char* day, json lines,
                             double fineness, bool labour) {
            s.push_back({create(type, account, day, lines), type, account, day, fineness, labour});
        };
        add("GOLD_GIVEN", "musteri", "2025-03-03", json::array({gold("OUT", 10, 750, 0.2)}), 750,
            true);
        add("GOLD_RECEIVED", "musteri", "2025-03-04", json::array({gold("IN", 5.5, 916)}), 916,
            false);
        add("GOLD_GIVEN_SCRAP", "musteri", "2025-03-09", json::array({gold("OUT", 3, 585)}), 585,
            false);
        add("WORKSHOP_DEPOSIT", "atolye", "2025-03-10", json::array({gold("OUT", 100, 995)}), 995,
            false);
        add("INTERCOMPANY_TRANSFER_OUT", "sube", "2025-03-05", json::array({gold("OUT", 20, 995)}),
            995, false);
        add("CASH_RECEIVED", "musteri", "2025-03-06",
            json::array({{{"line_type", "CASH"}, {"direction", "IN"}, {"amount_tl", "1500.25"}}}),
            0, false);
        add("SPOT_BUY", "", "2025-02-28", json::array({gold("IN", 2, 995)}), 995, false);
        add("GOLD_GIVEN", "musteri", "2025-03-10", json::array({gold("OUT", 7.25, 585, 0.35)}), 585,
            true);
        return s;
    }

    // The same set of transactions twice, the accountless ones aside: once by the types of the
    // accounts, answered from the month sums, and once by the accounts themselves, answered from
    // the lines; `f` may already name account types.
    std::pair<std::string, std::string> sums_and_lines(const std::string& f) {
        std::string ids;
        for (const auto& [key, id] : accounts_)
            ids += (ids.empty() ? "" : ",") + id;
        const bool typed = f.find("&account_types=") != std::string::npos;
        return {f + (typed ? "" : "&account_types=CUSTOMER,WORKSHOP,BRANCH,PARTNER"),
                f + "&account_ids=" + ids};
    }

    std::string company_id_;
    httplib::Headers owner_;
    std::map<std::string, std::string> accounts_;
};

struct FilterCase {
    const char* what;
    std::string query;
    std::function<bool(const Seeded&, const std::map<std::string, std::string>&)> keeps;
};

TEST_F(Ledger, ListAndTotalsFollowTheFilterAndThePostings) {
    const auto seeded = seed();
    const std::map<std::string, std::string> type_of{
        {"musteri", "CUSTOMER"}, {"atolye", "WORKSHOP"}, {"sube", "BRANCH"}, {"", ""}};
    const std::vector<FilterCase> cases = {
        {"everything", "", [](const Seeded&, auto&) { return true; }},
        {"one type", "types=GOLD_GIVEN",
         [](const Seeded& s, auto&) { return s.type == "GOLD_GIVEN"; }},
        {"types excluded", "exclude_types=GOLD_GIVEN,CASH_RECEIVED",
         [](const Seeded& s, auto&) {
             return s.type != "GOLD_GIVEN" && s.type != "CASH_RECEIVED";
         }},
        {"calendar week, to inclusive", "from_date=2025-03-03&to_date=2025-03-09",
         [](const Seeded& s, auto&) { return s.day >= "2025-03-03" && s.day <= "2025-03-09"; }},
        {"UTC instants", "from_date=2025-03-04T00:00:00Z&to_date=2025-03-06T09:00:00Z",
         [](const Seeded& s, auto&) { return s.day >= "2025-03-04" && s.day <= "2025-03-06"; }},
        {"fineness band", "millesimal_min=900&millesimal_max=1000",
         [](const Seeded& s, auto&) { return s.fineness >= 900; }},
        {"with labour", "has_labor=true", [](const Seeded& s, auto&) { return s.labour; }},
        {"without labour", "without_labor=true", [](const Seeded& s, auto&) { return !s.labour; }},
        {"excluded account types keep accountless rows",
         "exclude_account_types=WORKSHOP,BRANCH,HEADQUARTERS",
         [&](const Seeded& s, auto&) { return s.account != "atolye" && s.account != "sube"; }},
        {"included account type", "account_types=WORKSHOP",
         [](const Seeded& s, auto&) { return s.account == "atolye"; }},
        {"labour link", "types=GOLD_GIVEN,GOLD_GIVEN_SCRAP&has_labor=true",
         [](const Seeded& s, auto&) { return s.type == "GOLD_GIVEN" && s.labour; }},
        {"one account left out keeps accountless rows",
         "exclude_account_ids=" + accounts_["musteri"],
         [](const Seeded& s, auto&) { return s.account != "musteri"; }},
        // a whole month (February) and an edge (March), and types
        {"accounts left out over months and edges",
         "exclude_account_ids=" + accounts_["musteri"] + "," + accounts_["sube"] +
             "&from_date=2025-01-15&to_date=2025-03-10"
             "&types=WORKSHOP_DEPOSIT,SPOT_BUY,GOLD_GIVEN,INTERCOMPANY_TRANSFER_OUT",
         [](const Seeded& s, auto&) {
             return s.account != "musteri" && s.account != "sube" && s.type != "GOLD_GIVEN";
         }},
    };
    for (const auto& c : cases) {
        std::set<std::string> expected;
        for (const auto& s : seeded)
            if (c.keeps(s, type_of))
                expected.insert(s.id);
        const std::string common = "include_children=true&exclude_accrual_transactions=true";
        const auto list = get("/transactions?limit=100&" + common + "&" + c.query, owner_);
        ASSERT_EQ(list.status, 200) << c.what << ": " << list.body.dump();
        std::set<std::string> got;
        for (const auto& r : list.body["data"])
            got.insert(r["id"].get<std::string>());
        EXPECT_EQ(got, expected) << c.what;
        EXPECT_EQ(list.body["meta"]["total"], expected.size()) << c.what;

        const auto totals = get("/transactions/totals?" + common + "&" + c.query, owner_);
        ASSERT_EQ(totals.status, 200) << c.what << ": " << totals.body.dump();
        // The same figures straight from the postings of the expected transactions.
        std::string ids = "{";
        for (const auto& id : expected)
            ids += (ids.size() > 1 ? "," : "") + id;
        ids += "}";
        const auto p = sql(
            "SELECT COALESCE(sum(amount) FILTER (WHERE ledger_code = '1010' AND amount > 0), 0),"
            " COALESCE(-sum(amount) FILTER (WHERE ledger_code = '1010' AND amount < 0), 0),"
            " COALESCE(-sum(amount) FILTER (WHERE ledger_code = '6010' AND amount < 0), 0)"
            " FROM postings p JOIN transactions t ON t.id = p.transaction_id"
            " WHERE t.id = ANY($1::uuid[]) OR t.parent_id = ANY($1::uuid[])",
            ids)[0];
        const auto& d = totals.body["data"];
        EXPECT_NEAR(d["in"]["has_grams"].get<double>(), p[0].as<double>(), 1e-9) << c.what;
        EXPECT_NEAR(d["out"]["has_grams"].get<double>(), p[1].as<double>(), 1e-9) << c.what;
        EXPECT_NEAR(d["out"]["labor_has"].get<double>(), p[2].as<double>(), 1e-9) << c.what;
    }
}

TEST_F(Ledger, ListRecordsCarryLabourChildrenAndTheAccountBalance) {
    const auto seeded = seed();
    const auto a =
        get("/transactions?include_children=true&exclude_accrual_transactions=true"
            "&account_id=" +
                accounts_["musteri"] + "&limit=2",
            owner_);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    const auto& newest = a.body["data"][0];  // the second GOLD_GIVEN, 2025-03-10
    EXPECT_EQ(newest["id"], seeded.back().id);
    ASSERT_EQ(newest["children"].size(), 1u);
    EXPECT_EQ(newest["children"][0]["type"], "LABOR_ACCRUAL");
    EXPECT_EQ(newest["children"][0]["parent_tx_line_id"], newest["lines"][0]["id"]);
    // Given 7.5 + 0.2 + 1.755 + 4.24125 + 0.35 fine grams, received 5.038: the customer owes.
    EXPECT_NEAR(newest["balance_after"]["gold_grams"].get<double>(),
                -(7.5 + 0.2 + 1.755 + 4.24125 + 0.35 - 5.038), 1e-9);
    EXPECT_NEAR(newest["balance_after"]["cash_tl"].get<double>(), 1500.25, 1e-9);
    EXPECT_EQ(a.body["meta"]["total"], 5);
    // At the top of the page: after its newest row, labour included.
    EXPECT_NEAR(a.body["meta"]["balance_before_page"]["gold_grams"].get<double>(),
                newest["balance_after"]["gold_grams"].get<double>(), 1e-9);
}

// Every balance on every page, locked to an account or not, against a plain sum over the postings
// of the account's live transactions up to the row (up to the page's first row for
// balance_before_page), after a deletion and with the fixture's transactions moved in time after
// they were posted.
TEST_F(Ledger, BalancesOnEveryPageEqualThePlainSumOfTheLiveTransactionsBefore) {
    const auto seeded = seed();
    create("GOLD_GIVEN", "atolye", "2025-03-07", json::array({gold("OUT", 4, 916, 0.1)}));
    const auto removed = seeded[1].id;  // the customer's receipt of 2025-03-04
    ASSERT_EQ(call("DELETE", "/api/v1/transactions/" + removed, std::nullopt, owner_).status, 200);

    struct Balance {
        double gold;
        double cash;
    };
    const auto plain = [](const std::string& row, bool inclusive) {
        const auto r = sql(
            "SELECT COALESCE(-sum(p.amount) FILTER (WHERE p.unit = 'GOLD_HAS'), 0)::float8,"
            " COALESCE(-sum(p.amount) FILTER (WHERE p.unit = c.base_currency), 0)::float8"
            " FROM transactions r JOIN companies c ON c.id = r.company_id"
            " LEFT JOIN (postings p JOIN transactions t ON t.id = p.transaction_id"
            "            AND t.deleted_at IS NULL AND NOT p.is_reversal)"
            "   ON p.account_id = r.account_id AND (t.created_at, COALESCE(t.parent_id, t.id)) " +
                std::string(inclusive ? "<=" : "<") +
                " (r.created_at, COALESCE(r.parent_id, r.id))"
                " WHERE r.id = $1 GROUP BY c.base_currency",
            row)[0];
        return Balance{r[0].as<double>(), r[1].as<double>()};
    };
    const auto expect_balance = [](const json& b, Balance want, const std::string& what) {
        ASSERT_TRUE(b.is_object()) << what;
        EXPECT_NEAR(b["gold_grams"].get<double>(), want.gold, 1e-9) << what;
        EXPECT_NEAR(b["cash_tl"].get<double>(), want.cash, 1e-9) << what;
    };
    for (const std::string& lock : {std::string(), "&account_id=" + accounts_["musteri"],
                                    "&account_id=" + accounts_["atolye"]}) {
        std::size_t rows = 0;
        json total;
        for (int offset = 0;; offset += 3) {
            const auto a =
                get("/transactions?include_children=true&limit=3&offset=" + std::to_string(offset) +
                        lock,
                    owner_);
            ASSERT_EQ(a.status, 200) << a.body.dump();
            total = a.body["meta"]["total"];
            const auto& data = a.body["data"];
            if (data.empty())
                break;
            for (const auto& r : data) {
                const std::string id = r["id"];
                EXPECT_NE(id, removed);
                const std::string what = lock + " row " + id;
                if (r["account_id"].is_null())
                    EXPECT_TRUE(r["balance_after"].is_null()) << what;
                else
                    expect_balance(r["balance_after"], plain(id, true), what);
                for (const auto& c : r["children"])
                    expect_balance(c["balance_after"], plain(c["id"], true), what + " child");
                ++rows;
            }
            if (!lock.empty())
                expect_balance(a.body["meta"]["balance_before_page"],
                               plain(data.front()["id"], true), lock + " top of page");
        }
        EXPECT_EQ(total, rows) << lock;
    }
}

// Every number of a totals answer by its path.
void flatten(const json& j, const std::string& at, std::map<std::string, double>& out) {
    if (j.is_number()) {
        out[at] = j.get<double>();
    } else if (j.is_object()) {
        for (const auto& [k, v] : j.items())
            flatten(v, at + "." + k, out);
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) {
            const std::string key = j[i].contains("account_type")
                                        ? j[i]["account_type"].get<std::string>()
                                        : std::to_string(i);
            flatten(j[i], at + "[" + key + "]", out);
        }
    }
}

// The totals and the row count read from the month sums and the facts must be those a filter
// naming an account reads from the lines, after every kind of write: posting with labour, a linked
// expense, deleting a transaction, deleting a labour child alone, moving a transaction to another
// month and changing an account's type.
TEST_F(Ledger, MonthSumsGiveTheTotalsAndCountTheLinesGiveAfterEveryKindOfWrite) {
    const auto seeded = seed();
    create("GOLD_RECEIVED", "atolye", "2025-04-20", json::array({gold("IN", 12, 916)}));
    create("GOLD_GIVEN", "musteri", "2025-01-31", json::array({gold("OUT", 3, 995, 0.05)}));
    const auto fire = post(
        "/transactions",
        json{{"type", "FIRE_LOSS"},
             {"account_id", accounts_["atolye"]},
             {"lines", json::array({gold("OUT", 0.4, 995)})},
             {"linked_expense",
              {{"type", "EXPENSE_ENTRY"},
               {"lines",
                json::array({{{"line_type", "CASH"}, {"direction", "OUT"}, {"amount_tl", 80}}})}}}},
        owner_);
    ASSERT_EQ(fire.status, 201) << fire.body.dump();
    // Left where it was posted: its labour reaches its fact only through the posting.
    const auto today = post("/transactions",
                            json{{"type", "GOLD_GIVEN"},
                                 {"account_id", accounts_["musteri"]},
                                 {"lines", json::array({gold("OUT", 6, 916, 0.3)})}},
                            owner_);
    ASSERT_EQ(today.status, 201) << today.body.dump();

    const std::vector<std::string> filters = {
        "",
        "&exclude_accrual_transactions=true",
        "&from_date=2025-02-15&to_date=2025-04-25",
        "&from_date=2025-03-01T00:00:00Z&to_date=2025-03-31T23:59:59.999999Z",
        "&from_date=2025-01-01&to_date=2025-03-31&has_labor=true",
        "&without_labor=true&exclude_accrual_transactions=true",
        "&millesimal_min=900&millesimal_max=950",
        "&account_types=WORKSHOP&types=GOLD_RECEIVED,FIRE_LOSS,WORKSHOP_DEPOSIT",
        "&exclude_account_types=WORKSHOP,BRANCH&exclude_types=SPOT_BUY",
        // the month sums less the facts of the account left out
        "&exclude_account_ids=" + accounts_["musteri"],
        "&from_date=2025-02-15&to_date=2025-04-25&exclude_account_ids=" + accounts_["atolye"],
    };
    const auto agree = [&](const std::string& step) {
        for (const auto& filter : filters) {
            const auto [f, by_lines] = sums_and_lines(filter);
            const auto summed = get("/transactions/totals?" + f, owner_);
            const auto lines = get("/transactions/totals?" + by_lines, owner_);
            ASSERT_EQ(summed.status, 200) << summed.body.dump();
            ASSERT_EQ(lines.status, 200) << lines.body.dump();
            std::map<std::string, double> a, b;
            flatten(summed.body["data"], "", a);
            flatten(lines.body["data"], "", b);
            ASSERT_EQ(a.size(), b.size()) << step << f << ": " << summed.body.dump() << "\n"
                                          << lines.body.dump();
            for (const auto& [path, value] : a)
                EXPECT_NEAR(value, b[path], 1e-9) << step << f << " " << path;
            const auto counted = get("/transactions?limit=1" + f, owner_);
            const auto listed = get("/transactions?limit=1" + by_lines, owner_);
            EXPECT_EQ(counted.body["meta"]["total"], listed.body["meta"]["total"]) << step << f;
        }
    };
    agree("posted");

    ASSERT_EQ(call("DELETE", "/api/v1/transactions/" + seeded[0].id, std::nullopt, owner_).status,
              200);
    agree("deleted with its labour");

    const auto child = get("/transactions/" + seeded.back().id, owner_).body["data"]["children"][0];
    ASSERT_EQ(call("DELETE", "/api/v1/transactions/" + child["id"].get<std::string>(), std::nullopt,
                   owner_)
                  .status,
              200);
    agree("labour child deleted");

    sql("UPDATE transactions SET created_at = '2025-05-02 10:00:00+00' WHERE id = $1",
        seeded[3].id);
    agree("moved to May");

    sql("UPDATE accounts SET type = 'PARTNER' WHERE id = $1", accounts_["musteri"]);
    agree("account retyped");
}

// Two writers of one company touching the same two month sums in opposite orders: the second
// waits for the first instead of deadlocking, and the sums still agree with the lines.
TEST_F(Ledger, WritersCrossingTheSameMonthSumsWaitInsteadOfDeadlocking) {
    const auto sale = [&](const char* day) {
        return create("GOLD_GIVEN", "musteri", day, json::array({gold("OUT", 1, 750)}));
    };
    const auto receipt = [&](const char* day) {
        return create("GOLD_RECEIVED", "atolye", day, json::array({gold("IN", 1, 916)}));
    };
    const auto a1 = sale("2025-03-03"), a2 = sale("2025-03-04");
    const auto b1 = receipt("2025-03-05"), b2 = receipt("2025-03-06");
    const std::string move =
        "UPDATE transactions SET created_at = created_at + interval '1 second' WHERE id = $1";

    pqxx::connection first_conn(backend_->pg->dsn());
    pqxx::work first(first_conn);
    first.exec_params(move, a1);
    // The second writer tells when its first move is done; with the company's writers taken one
    // at a time that move waits for the first writer, so the first goes on after a while.
    std::string second_error;
    std::promise<void> moved;
    std::thread second_writer([&] {
        try {
            pqxx::connection conn(backend_->pg->dsn());
            pqxx::work second(conn);
            second.exec_params(move, b2);
            moved.set_value();
            second.exec_params(move, a2);
            second.commit();
        } catch (const std::exception& e) {
            second_error = e.what();
        }
    });
    moved.get_future().wait_for(std::chrono::seconds(3));
    std::string first_error;
    try {
        first.exec_params(move, b1);
        first.commit();
    } catch (const std::exception& e) {
        first_error = e.what();
    }
    second_writer.join();
    EXPECT_EQ(first_error, "");
    EXPECT_EQ(second_error, "");

    const auto [summed, by_lines] = sums_and_lines("");
    EXPECT_EQ(get("/transactions/totals?" + summed, owner_).body,
              get("/transactions/totals?" + by_lines, owner_).body);
}

TEST_F(Ledger, RefusedInputsAreToldWithACodeAndWriteNothing) {
    const auto id =
        create("GOLD_RECEIVED", "musteri", "2025-03-04", json::array({gold("IN", 1, 995)}));
    // Paging belongs to the list alone; every other part is refused by the totals too.
    const struct {
        const char* query;
        const char* code;
        bool list_only = false;
    } queries[] = {
        {"types=NO_SUCH_TYPE", "UNKNOWN_TRANSACTION_TYPE"},
        {"exclude_types=gold_given", "UNKNOWN_TRANSACTION_TYPE"},
        {"millesimal_min=abc", "INVALID_FILTER"},
        {"millesimal_max=1e9", "INVALID_FILTER"},
        {"millesimal_min=-1", "INVALID_FILTER"},
        {"millesimal_max=NaN", "INVALID_FILTER"},
        {"from_date=2025-02-30", "INVALID_FILTER"},
        {"to_date=2025-13-01T00:00:00Z", "INVALID_FILTER"},
        {"from_date=2025-03-01T24:00:00Z", "INVALID_FILTER"},
        {"account_ids=not-a-uuid", "INVALID_FILTER"},
        {"exclude_account_ids=gggggggg-gggg-gggg-gggg-gggggggggggg", "INVALID_FILTER"},
        {"account_id=1234", "INVALID_FILTER"},
        {"exclude_account_types=workshop", "INVALID_FILTER"},
        {"offset=-1", "INVALID_FILTER", true},
        {"limit=1000000", "INVALID_FILTER", true},
        {"limit=0", "INVALID_FILTER", true},
        {"known_total=-5", "INVALID_FILTER", true},
    };
    for (const auto& q : queries) {
        for (const std::string path : {"/transactions?", "/transactions/totals?"}) {
            if (q.list_only && path != "/transactions?")
                continue;
            const auto a = get(path + q.query, owner_);
            EXPECT_EQ(a.status, 400) << path << q.query << ": " << a.body.dump();
            EXPECT_EQ(a.code(), q.code) << path << q.query;
        }
    }
    for (const char* method : {"GET", "DELETE"}) {
        const auto a = call(method, "/api/v1/transactions/not-a-uuid", std::nullopt, owner_);
        EXPECT_EQ(a.status, 400) << method;
        EXPECT_EQ(a.code(), "INVALID_FILTER") << method;
    }
    EXPECT_EQ(get("/transactions/" + id, owner_).status, 200);

    const auto count = [] {
        return sql("SELECT (SELECT count(*) FROM transactions) || '/' ||"
                   " (SELECT count(*) FROM transaction_lines) || '/' ||"
                   " (SELECT count(*) FROM postings)")[0][0]
            .as<std::string>();
    };
    const auto before = count();
    const json good_line = gold("OUT", 2, 750, 0.1);
    const auto with = [&](const char* field, json value) {
        json line = good_line;
        line[field] = std::move(value);
        return json{{"type", "GOLD_GIVEN"},
                    {"account_id", accounts_["musteri"]},
                    {"lines", json::array({good_line, line})}};
    };
    const auto forex = [](json amount) {
        return json{{"line_type", "FOREX"},
                    {"direction", "OUT"},
                    {"forex_currency", "USD"},
                    {"amount_forex", std::move(amount)}};
    };
    const struct {
        const char* what;
        json body;
        const char* code;
        int status = 400;
    } bodies[] = {
        {"negative weight", with("weight_grams", -1), "VALIDATION_ERROR"},
        {"NaN weight", with("weight_grams", "NaN"), "VALIDATION_ERROR"},
        {"40-digit weight",
         with("weight_grams", json::parse("1234567890123456789012345678901234567890")),
         "VALIDATION_ERROR"},
        {"40-digit text", with("amount_tl", std::string(40, '9')), "VALIDATION_ERROR"},
        {"no direction", with("direction", nullptr), "VALIDATION_ERROR"},
        {"sideways", with("direction", "UP"), "INVALID_TRANSACTION"},
        {"fineness over 1000", with("millesimal_fineness", 1001), "INVALID_TRANSACTION"},
        {"unknown type",
         {{"type", "GOLD_STOLEN"}, {"lines", json::array({good_line})}},
         "UNKNOWN_TRANSACTION_TYPE"},
        {"accrual by hand",
         {{"type", "LABOR_ACCRUAL"}, {"lines", json::array({good_line})}},
         "UNKNOWN_TRANSACTION_TYPE"},
        {"negative labour", with("labor_has", -0.5), "VALIDATION_ERROR"},
        {"fineness as text", with("millesimal_fineness", "abc"), "VALIDATION_ERROR"},
        {"fineness 1e9", with("millesimal_fineness", 1e9), "INVALID_TRANSACTION"},
        {"negative forex",
         {{"type", "FOREX_GIVEN"}, {"lines", json::array({good_line, forex(-1)})}},
         "VALIDATION_ERROR"},
        {"NaN forex",
         {{"type", "FOREX_GIVEN"}, {"lines", json::array({forex("NaN")})}},
         "VALIDATION_ERROR"},
        {"40-digit forex",
         {{"type", "FOREX_GIVEN"},
          {"lines", json::array({forex(json::parse("1234567890123456789012345678901234567890"))})}},
         "VALIDATION_ERROR"},
        {"no lines", {{"type", "GOLD_GIVEN"}, {"lines", json::array()}}, "INVALID_TRANSACTION"},
        {"bad linked expense",
         {{"type", "FIRE_LOSS"},
          {"lines", json::array({good_line})},
          {"linked_expense",
           {{"type", "EXPENSE_ENTRY"},
            {"lines", json::array({with("amount_tl", -5)["lines"][1]})}}}},
         "VALIDATION_ERROR"},
        {"malformed account of the linked expense",
         {{"type", "FIRE_LOSS"},
          {"account_id", accounts_["atolye"]},
          {"lines", json::array({good_line})},
          {"linked_expense",
           {{"type", "EXPENSE_ENTRY"},
            {"account_id", "not-a-uuid"},
            {"lines",
             json::array({{{"line_type", "CASH"}, {"direction", "OUT"}, {"amount_tl", 5}}})}}}},
         "ACCOUNT_NOT_FOUND",
         404},
    };
    for (const auto& b : bodies) {
        const auto a = post("/transactions", b.body, owner_);
        EXPECT_EQ(a.status, b.status) << b.what << ": " << a.body.dump();
        EXPECT_EQ(a.code(), b.code) << b.what << ": " << a.body.dump();
    }
    EXPECT_EQ(count(), before);
}

TEST_F(Ledger, DeletionReversesTheTransactionItsLabourAndItsLinkedExpense) {
    const json body{
        {"type", "GOLD_GIVEN"},
        {"account_id", accounts_["atolye"]},
        {"lines", json::array({gold("OUT", 10, 750, 0.5)})},
        {"linked_expense",
         {{"type", "EXPENSE_ENTRY"},
          {"lines",
           json::array({{{"line_type", "CASH"}, {"direction", "OUT"}, {"amount_tl", 250}}})}}}};
    const auto created = post("/transactions", body, owner_);
    ASSERT_EQ(created.status, 201) << created.body.dump();
    const std::string id = created.body["data"]["id"];
    const std::string linked = created.body["data"]["linked_transaction_id"];
    EXPECT_EQ(created.body["data"]["children"].size(), 1u);

    const auto gone = call("DELETE", "/api/v1/transactions/" + id, std::nullopt, owner_);
    EXPECT_EQ(gone.status, 200) << gone.body.dump();
    EXPECT_EQ(get("/transactions/" + id, owner_).status, 404);
    EXPECT_EQ(get("/transactions/" + linked, owner_).status, 404);
    EXPECT_EQ(get("/transactions?exclude_accrual_transactions=false", owner_).body["meta"]["total"],
              0);
    // Every ledger code nets to zero once the reversal stands beside the originals.
    EXPECT_EQ(sql("SELECT count(*) FROM (SELECT ledger_code, unit FROM postings"
                  " GROUP BY ledger_code, unit HAVING sum(amount) <> 0) x")[0][0]
                  .as<int>(),
              0);
    EXPECT_EQ(sql("SELECT count(*) FROM postings WHERE is_reversal")[0][0].as<int>(), 6);

    const auto again = call("DELETE", "/api/v1/transactions/" + id, std::nullopt, owner_);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.code(), "TRANSACTION_ALREADY_DELETED");
}

}  // namespace
