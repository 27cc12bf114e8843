// The bulk save of the transaction wizard against the real brenvika-api (its test-clock build)
// and PostgreSQL: one save per family checked in the postings, all-or-nothing over refused
// inputs, the Saturday rule of next-week entries in the company zone, and two sessions replacing
// one transaction at once.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

using Postings = std::map<std::string, double>;  // "code unit" → summed amount

// Fixture for saving transactions as JSON. The helpers build a valid request, save sends it, and
// the tests then read the tables through sql, so a check rests on stored rows as well as on the
// answer.
class Bulk : public ApiFixture {
  protected:
    // The service learns its time from the file named here. write_shift writes to the same "clock"
    // file in the database directory, so the two names have to change together.
    static void SetUpTestSuite() { start_backend({{"BRENVIKA_TEST_CLOCK", "{dir}/clock"}}); }
    static void TearDownTestSuite() { stop_backend(); }

    // The shift is cleared before the company is registered, because a test that called set_now
    // leaves its shift in the file and the token would otherwise be issued at that other time.
    void SetUp() override {
        ApiFixture::SetUp();
        write_shift(std::nullopt);
        const auto owner = registered("kasa", "kasa@example.com");
        company_id_ = owner["company_id"];
        owner_ = bearer(owner["token"]);
        for (const auto& [key, type] :
             {std::pair{"musteri", "CUSTOMER"}, std::pair{"atolye", "WORKSHOP"},
              std::pair{"gider", "EXPENSE"}}) {
            // key is a const char*, so one side of the comparison below has to be a std::string
            // for the text, and not the pointer, to be compared. It makes "gider" the one system
            // account of the three.
            accounts_[key] =
                sql("INSERT INTO accounts (company_id, name, type, is_system)"
                    " VALUES ('" +
                    company_id_ + "', '" + key + "', '" + type + "', " +
                    (key == std::string("gider") ? "true" : "false") + ") RETURNING id")[0][0]
                    .as<std::string>();
        }
    }

    // Moves the service's "now" to an instant (RFC 3339), or back to the real clock, and signs in
    // again there (a token of another day would have run out).
    void set_now(const std::optional<std::string>& instant) {
        // The shift has to be in place before the login, so that the new token is dated by the
        // shifted clock. With no instant, owner_ keeps the token it had.
        write_shift(instant);
        if (instant)
            owner_ = signed_in();
    }
    // Needs the "kasa" user that SetUp registers. The status is checked with EXPECT because the
    // ASSERT macros return without a value and so do not compile in a function that returns one.
    static httplib::Headers signed_in() {
        const auto a = post("/auth/login", {{"username", "kasa"}, {"password", kPassword}});
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return bearer(a.body["data"]["token"]);
    }
    // Stores a difference in milliseconds, not the instant itself. A target one hour before the
    // real time gives -3600000, and an empty file means no shift.
    static void write_shift(const std::optional<std::string>& instant) {
        // Opening with trunc already drops the earlier shift, so the early return leaves an empty
        // file. A written number reaches the disk when the stream closes at the end of the
        // function, which is before set_now signs in.
        std::ofstream out(backend_->pg->dir() + "/clock", std::ios::trunc);
        if (!instant)
            return;
        // PostgreSQL parses the instant, so its offset is honoured. The epoch comes in seconds and
        // is scaled to milliseconds: 1970-01-01T00:00:01Z gives 1000.
        const auto target =
            sql("SELECT (extract(epoch FROM '" + *instant + "'::timestamptz) * 1000)::bigint")[0][0]
                .as<long long>();
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        out << (target - real);
    }

    // Takes a JSON array even for a single transaction and returns the answer unchecked, so the
    // same call serves the accepted and the refused cases.
    Answer save(const json& transactions, const httplib::Headers& who) {
        return post("/transactions/bulk", json{{"transactions", transactions}}, who);
    }
    // Reads owner_ at the time of the call and so picks up the token that set_now has renewed.
    Answer save(const json& transactions) { return save(transactions, owner_); }

    // The key is the sender's own name for the line, which a labour child refers to in the same
    // request. The pure weight is derived here: 10 g at 750 gives 10 * 750 / 1000 = 7.5 g.
    json gold_line(const char* key, double weight, double fineness) {
        return {{"id", key},
                {"line_type", "GOLD"},
                {"weight_grams", weight},
                {"millesimal_fineness", fineness},
                {"pure_gold_grams", weight * fineness / 1000},
                {"product_name", "Bilezik"}};
    }
    // The parent must be the key of a gold line in the enclosing transaction. The fine weight is
    // not computed here, so callers keep it in step with weight and rate themselves: 10 g at 25
    // goes with 10 * 25 / 1000 = 0.25.
    json labour(const char* parent, double fine, double weight, double rate) {
        return {{"type", "LABOR_ACCRUAL"},
                {"link_type", "LABOR"},
                {"is_accrual", true},
                {"parent_tx_line_id", parent},
                {"lines", json::array({{{"line_type", "GOLD"},
                                        {"pure_gold_grams", fine},
                                        {"labor_type", "mm"},
                                        {"weight_grams", weight},
                                        {"labor_rate", rate}}})}};
    }
    // A valid transaction that the tests alter one field at a time. Its line has the key "k1",
    // which is the name a labour child has to give; the default weight yields 7.5 g of pure gold.
    json gold_given(double weight = 10) {
        return {{"account_id", accounts_["musteri"]},
                {"type", "GOLD_GIVEN"},
                {"lines", json::array({gold_line("k1", weight, 750)})}};
    }

    // The live postings of the transactions and their children, summed by code and unit.
    static Postings postings(const std::vector<std::string>& ids) {
        Postings out;
        for (const auto& id : ids) {
            // The id is matched against both id and parent_id, so accrual children count without
            // being passed in. Adding with += merges transactions that touch the same code, as the
            // two halves of the workshop fire do on 7010.
            for (const auto& r : sql("SELECT p.ledger_code || ' ' || p.unit, sum(p.amount)::float8"
                                     " FROM postings p JOIN transactions t ON t.id ="
                                     " p.transaction_id WHERE (t.id = $1 OR t.parent_id = $1)"
                                     " AND NOT p.is_reversal GROUP BY 1",
                                     id))
                out[r[0].as<std::string>()] += r[1].as<double>();
        }
        // Codes whose amounts cancel, such as +2 and -2 from two transactions, are dropped so that
        // comparing map sizes counts real movements. The tolerance absorbs the rounding of
        // doubles.
        std::erase_if(out, [](const auto& p) { return std::abs(p.second) < 1e-9; });
        return out;
    }

    // A fingerprint of the tables that a save writes: 3 transactions, 4 lines, 8 postings and a
    // last number of 3 read "3/4/8/3". COALESCE is needed because max over an empty table is NULL,
    // and joining NULL with || would turn the whole text into NULL.
    static std::string written() {
        return sql("SELECT (SELECT count(*) FROM transactions) || '/' ||"
                   " (SELECT count(*) FROM transaction_lines) || '/' ||"
                   " (SELECT count(*) FROM postings) || '/' ||"
                   " COALESCE((SELECT max(last_no) FROM document_counters), 0)")[0][0]
            .as<std::string>();
    }

    std::string company_id_;
    // Replaced by set_now, so a copy taken before a clock change holds the older token.
    httplib::Headers owner_;
    // Account ids by the names given in SetUp. Indexing with a misspelt name would quietly insert
    // an empty id, so the spelling has to match.
    std::map<std::string, std::string> accounts_;
};

// Within each case the expected amounts of one unit add up to zero, which is a quick check when a
// case is added or changed. The cases run in one company, one after the other, so document numbers
// carry on from case to case.
TEST_F(Bulk, OneSavePerFamilyPostsWhatItsTypeSays) {
    // The amounts follow from the inputs. Instant conversion: 10 * 3000 = 30000. Forex: 100 *
    // 34.5678 = 3456.78. Workshop fire: 10 g at 900 and 5 g at 750 make 9 + 3.75 = 12.75, which
    // both transactions charge to 7010, hence 25.5 there.
    const struct {
        const char* what;
        json transactions;
        Postings expected;
    } cases[] = {
        {"gold given with a labour accrual",
         json::array({{{"account_id", accounts_["musteri"]},
                       {"type", "GOLD_GIVEN"},
                       {"lines", json::array({gold_line("k1", 10, 750)})},
                       {"children", json::array({labour("k1", 0.25, 10, 25)})}}}),
         {{"1010 GOLD_HAS", -7.5},
          {"1210 GOLD_HAS", 7.5},
          {"6010 GOLD_HAS", -0.25},
          {"1410 GOLD_HAS", 0.25}}},
        {"gold to cash, instant: only the cash side",
         json::array({{{"account_id", accounts_["musteri"]},
                       {"type", "GOLD_TO_CASH"},
                       {"is_instant_conversion", true},
                       {"instant_conversion_rate", 3000},
                       {"instant_conversion_source_amount", 10},
                       {"lines", json::array({{{"line_type", "CASH"},
                                               {"amount_tl", 30000},
                                               {"description", "Has: 10 g → anında nakde"}}})}}}),
         {{"1020 USD", 30000}, {"3011 USD", -30000}}},
        {"forex to base: forex out, cash in",
         json::array({{{"account_id", accounts_["musteri"]},
                       {"type", "FOREX_TO_BASE"},
                       {"lines", json::array({{{"line_type", "FOREX"},
                                               {"forex_currency", "EUR"},
                                               {"amount_forex", 100},
                                               {"forex_rate", 34.5678}},
                                              {{"line_type", "CASH"}, {"amount_tl", 3456.78}}})}}}),
         {{"1022 EUR", -100}, {"1211 EUR", 100}, {"1020 USD", 3456.78}, {"3011 USD", -3456.78}}},
        {"workshop fire with its expense transaction",
         json::array({{{"account_id", accounts_["atolye"]},
                       {"type", "WORKSHOP_FIRE_LOSS"},
                       {"lines", json::array({gold_line("a", 10, 900), gold_line("b", 5, 750)})}},
                      {{"account_id", accounts_["gider"]},
                       {"type", "FIRE_LOSS"},
                       {"lines", json::array({{{"line_type", "GOLD"},
                                               {"pure_gold_grams", 12.75},
                                               {"weight_grams", 12.75},
                                               {"millesimal_fineness", 1000},
                                               {"product_name", "Bilezik"}}})}}}),
         // The craftsman's debt falls by the scrap; only the expense entry charges the vault.
         {{"1310 GOLD_HAS", -12.75}, {"1010 GOLD_HAS", -12.75}, {"7010 GOLD_HAS", 25.5}}},
        {"workshop fire without its expense transaction leaves the vault alone",
         json::array({{{"account_id", accounts_["atolye"]},
                       {"type", "WORKSHOP_FIRE_LOSS"},
                       {"lines", json::array({gold_line("a", 4, 1000)})}}}),
         {{"1310 GOLD_HAS", -4}, {"7010 GOLD_HAS", 4}}},
        {"recovered scrap goes from the workshop back into the vault",
         json::array({{{"account_id", accounts_["atolye"]},
                       {"type", "WORKSHOP_FIRE_RECOVERY"},
                       {"lines", json::array({gold_line("a", 2, 1000)})}},
                      {{"account_id", accounts_["gider"]},
                       {"type", "FIRE_RECOVERY"},
                       {"lines", json::array({{{"line_type", "GOLD"},
                                               {"pure_gold_grams", 2},
                                               {"weight_grams", 2},
                                               {"millesimal_fineness", 1000}}})}}}),
         {{"1310 GOLD_HAS", -2}, {"1010 GOLD_HAS", 2}}},
        {"vault entry without an account",
         json::array({{{"type", "CASH_RECEIVED"},
                       {"lines", json::array({{{"line_type", "CASH"}, {"amount_tl", 250}}})}}}),
         {{"1020 USD", 250}, {"6020 USD", -250}}},
    };
    // Declared outside the loop so that numbers must rise from one save to the next as well as
    // within a save. Gaps between them are allowed.
    long long last_no = 0;
    for (const auto& c : cases) {
        const auto a = save(c.transactions);
        // A refused save ends the test here, because the lines below index into the returned
        // records.
        ASSERT_EQ(a.status, 201) << c.what << ": " << a.body.dump();
        const auto& saved = a.body["data"];
        // One record comes back per transaction sent; a child sits inside its parent and does not
        // add to this count.
        ASSERT_EQ(saved.size(), c.transactions.size()) << c.what;
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < saved.size(); ++i) {
            ids.push_back(saved[i]["id"]);
            // Comparing by index also requires the answer to keep the order of the request.
            EXPECT_EQ(saved[i]["type"], c.transactions[i]["type"]) << c.what;
            EXPECT_GT(saved[i]["document_no"].get<long long>(), last_no) << c.what;
            last_no = saved[i]["document_no"];
        }
        const auto got = postings(ids);
        // Equal sizes plus a match for each expected key make the two maps the same, so a posting
        // to an unexpected code fails here.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        // A missing key is read as 1e9, which fails the comparison and names the key, where at()
        // alone would throw and end the test.
        for (const auto& [key, amount] : c.expected)
            EXPECT_NEAR(got.count(key) ? got.at(key) : 1e9, amount, 1e-9) << c.what << ": " << key;
    }
}

// The labour hangs on the second of two gold lines, so a service that tied accruals to the first
// line would be caught.
TEST_F(Bulk, SavedRecordsCarryTheirAccrualOnTheSavedGoldLine) {
    auto tx = gold_given();
    tx["lines"].push_back(gold_line("k2", 4, 916));
    tx["children"] = json::array({labour("k2", 0.1, 4, 25)});
    const auto a = save(json::array({tx}));
    ASSERT_EQ(a.status, 201) << a.body.dump();
    const auto& saved = a.body["data"][0];
    ASSERT_EQ(saved["children"].size(), 1u);
    const auto& child = saved["children"][0];
    EXPECT_EQ(child["type"], "LABOR_ACCRUAL");
    EXPECT_EQ(child["link_type"], "LABOR");
    EXPECT_EQ(child["is_accrual"], true);
    // The request named the line "k2"; the saved child must carry the id that the stored line
    // received instead. This relies on the saved lines keeping their order, with "k2" at index 1.
    EXPECT_EQ(child["parent_tx_line_id"], saved["lines"][1]["id"]);
    EXPECT_EQ(child["lines"][0]["labor_rate"], 25);
    EXPECT_EQ(child["lines"][0]["weight_grams"], 4);
    // Neither gold_line nor labour sends a direction, so the OUT on both records is filled in by
    // the service.
    EXPECT_EQ(child["lines"][0]["direction"], "OUT");
    EXPECT_EQ(saved["lines"][0]["direction"], "OUT");
    // The totals read the parent's gold fact: it must count the labour saved after it.
    const auto fact =
        sql("SELECT has_labor::text, out_labor::float8 FROM ledger_gold_facts"
            " WHERE transaction_id = $1::uuid",
            saved["id"].get<std::string>());
    // One fact row stands for the whole transaction, although it has two gold lines and a labour
    // child.
    ASSERT_EQ(fact.size(), 1u);
    EXPECT_EQ(fact[0][0].as<std::string>(), "true");
    EXPECT_NEAR(fact[0][1].as<double>(), 0.1, 1e-9);
}

// Each case sends a valid transaction followed by a refused one, so a service that stored the
// first before checking the second would show up in written(). The second company supplies an
// account and a transaction that really exist, which makes the 404 cases about ownership.
TEST_F(Bulk, ARefusedTransactionLeavesNothingOfTheOthers) {
    const auto other = registered("diger", "diger@example.com");
    const std::string other_account =
        sql("INSERT INTO accounts (company_id, name, type) VALUES ('" +
            other["company_id"].get<std::string>() + "', 'x', 'CUSTOMER') RETURNING id")[0][0]
            .as<std::string>();
    auto theirs = gold_given();
    theirs["account_id"] = other_account;
    const auto foreign = save(json::array({theirs}), bearer(other["token"]));
    // Must succeed, or the case that replaces another company's transaction would have no existing
    // id to point at.
    ASSERT_EQ(foreign.status, 201) << foreign.body.dump();
    const std::string foreign_id = foreign.body["data"][0]["id"];

    // Changes one field of the line and leaves the rest valid, so the expected error can be put
    // down to that field.
    const auto with_line = [&](const char* field, json value) {
        auto t = gold_given();
        t["lines"][0][field] = std::move(value);
        return t;
    };
    // The same for a field of the transaction itself, such as its type or its account.
    const auto with = [&](const char* field, json value) {
        auto t = gold_given();
        t[field] = std::move(value);
        return t;
    };
    auto orphan = gold_given();
    orphan["children"] = json::array({labour("no-such-line", 0.2, 10, 20)});
    // This child keeps the link, parent line and lines of a labour accrual. Its type alone makes
    // it wrong.
    auto cash_child = gold_given();
    cash_child["children"] = json::array({labour("k1", 0.2, 10, 20)});
    cash_child["children"][0]["type"] = "GOLD_GIVEN";
    // The account is a customer unless a case says otherwise, which is why WORKSHOP_FIRE_LOSS is
    // refused here though it is accepted for the workshop elsewhere.
    const struct {
        const char* what;
        json second;
        int status;
        const char* code;
    } cases[] = {
        {"unknown type", with("type", "GOLD_STOLEN"), 400, "UNKNOWN_TRANSACTION_TYPE"},
        {"accrual at the top", with("type", "LABOR_ACCRUAL"), 400, "UNKNOWN_TRANSACTION_TYPE"},
        {"child that is no accrual", cash_child, 400, "UNKNOWN_TRANSACTION_TYPE"},
        {"accrual naming no line", orphan, 400, "INVALID_TRANSACTION"},
        {"negative weight", with_line("weight_grams", -1), 400, "VALIDATION_ERROR"},
        {"NaN weight", with_line("weight_grams", "NaN"), 400, "VALIDATION_ERROR"},
        {"weight as text", with_line("weight_grams", "10"), 400, "VALIDATION_ERROR"},
        {"1 MB description", with_line("description", std::string(1 << 20, 'a')), 400,
         "INVALID_TRANSACTION"},
        {"121-character product", with_line("product_name", std::string(121, 'x')), 400,
         "INVALID_TRANSACTION"},
        {"line against the type's direction", with_line("direction", "IN"), 400,
         "INVALID_TRANSACTION"},
        {"forex line in gold to cash",
         {{"account_id", accounts_["musteri"]},
          {"type", "GOLD_TO_CASH"},
          {"lines",
           json::array(
               {{{"line_type", "FOREX"}, {"forex_currency", "EUR"}, {"amount_forex", 1}}})}},
         400,
         "INVALID_TRANSACTION"},
        {"no lines", with("lines", json::array()), 400, "INVALID_TRANSACTION"},
        {"type the account does not take", with("type", "WORKSHOP_FIRE_LOSS"), 400,
         "TYPE_NOT_ALLOWED_FOR_ACCOUNT"},
        {"another company's account", with("account_id", other_account), 404, "ACCOUNT_NOT_FOUND"},
        {"replacing another company's transaction", with("replace_transaction_id", foreign_id), 404,
         "TRANSACTION_NOT_FOUND"},
        {"next week on a weekday", with("for_next_week", true), 400, "NEXT_WEEK_CLOSED"},
    };
    // The day is fixed because the next-week case expects a refusal, and on a real Saturday the
    // same request could be accepted.
    set_now("2025-12-12T12:00:00Z");  // a Friday
    // Taken after the other company's save, whose rows would otherwise count as a difference.
    const auto before = written();
    for (const auto& c : cases) {
        auto good = gold_given();
        good["children"] = json::array({labour("k1", 0.25, 10, 25)});
        // The good transaction goes first on purpose: the refusal then comes after something that
        // could already have been written.
        const auto a = save(json::array({good, c.second}));
        // EXPECT lets the remaining cases run after a failure. The body is cut to 300 characters
        // to keep the message readable.
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body.dump().substr(0, 300);
        EXPECT_EQ(a.code(), c.code) << c.what << ": " << a.body.dump().substr(0, 300);
    }
    // Compared once after the loop, so a difference does not tell which case caused it. The text
    // includes the last document number, so a refused save may not use one up either.
    EXPECT_EQ(written(), before);
    EXPECT_EQ(save(json::array()).status, 400);
}

// The instants sit on both edges of Saturday, one minute before and exactly at midnight. Istanbul
// is three hours ahead of UTC, so 21:00Z is 00:00 there.
TEST_F(Bulk, NextWeekOnlyOnSaturdayOfTheCompanyZone) {
    const struct {
        const char* now;
        int status;
    } cases[] = {
        {"2025-12-12T20:59:00Z", 400},  // Friday 23:59 in Istanbul
        {"2025-12-12T21:00:00Z", 201},  // Saturday 00:00 in Istanbul, still Friday in UTC
        {"2025-12-13T20:59:00Z", 201},  // Saturday 23:59
        {"2025-12-13T21:00:00Z", 400},  // Sunday
    };
    for (const auto& c : cases) {
        set_now(c.now);
        auto t = gold_given();
        t["account_id"] = accounts_["atolye"];
        t["for_next_week"] = true;
        t["children"] = json::array({labour("k1", 0.25, 10, 25)});
        const auto a = save(json::array({t}));
        ASSERT_EQ(a.status, c.status) << c.now << ": " << a.body.dump();
        if (a.status == 201) {
            // Two rows are the transaction and its accrual. The request sets the flag on the
            // parent alone, so the child must have taken it over.
            EXPECT_EQ(sql("SELECT count(*) FROM transactions WHERE for_next_week AND (id = $1 OR "
                          "parent_id = $1)",
                          a.body["data"][0]["id"].get<std::string>())[0][0]
                          .as<int>(),
                      2);
        }
    }
}

// The race depends on timing, so it is run five times, each with a fresh original to replace.
TEST_F(Bulk, TwoSessionsReplacingAtOnceLeaveOneLiveTransaction) {
    // A second token for the same user, fetched before the threads start.
    const auto other_session = signed_in();
    for (int round = 0; round < 5; ++round) {
        // Retires what earlier rounds left, so that the count of live transactions below can be
        // exactly one in each round.
        sql("UPDATE transactions SET deleted_at = now() WHERE deleted_at IS NULL");
        auto original = gold_given();
        original["children"] = json::array({labour("k1", 0.25, 10, 25)});
        const auto first = save(json::array({original}));
        ASSERT_EQ(first.status, 201) << first.body.dump();
        const std::string old_id = first.body["data"][0]["id"];

        // Each thread writes its own element and the test reads them after the join, so no lock is
        // needed.
        Answer answers[2];
        const httplib::Headers* sessions[2] = {&owner_, &other_session};
        std::vector<std::jthread> writers;
        for (int s = 0; s < 2; ++s) {
            // s is captured by value because the loop changes it while the threads run. The rest
            // is captured by reference and outlives them, as they are joined within the round.
            writers.emplace_back([&, s] {
                auto replacement = gold_given(11 + s);
                replacement["replace_transaction_id"] = old_id;
                answers[s] = save(json::array({replacement}), *sessions[s]);
            });
        }
        // Destroying a jthread joins it, so both answers are complete after this line. Reading
        // them earlier would be a data race.
        writers.clear();
        // Either session may win, so the statuses are sorted before the comparison: one 201 and
        // one 409 in any order.
        std::vector<int> statuses{answers[0].status, answers[1].status};
        std::sort(statuses.begin(), statuses.end());
        EXPECT_EQ(statuses, (std::vector<int>{201, 409})) << round;
        EXPECT_EQ(sql("SELECT count(*) FROM transactions WHERE deleted_at IS NULL")[0][0].as<int>(),
                  1)
            << round;
        // The old one and its accrual are reversed once: every code nets to the live one's.
        EXPECT_EQ(sql("SELECT count(*) FROM postings WHERE is_reversal AND transaction_id IN ($1,"
                      " (SELECT id FROM transactions WHERE parent_id = $1))",
                      old_id)[0][0]
                      .as<int>(),
                  4)
            << round;
    }
}

}  // namespace
