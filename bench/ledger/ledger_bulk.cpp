// p95 of POST /api/v1/transactions/bulk with 50 gold rows, each with its labour accrual, into the
// seeded company of 200,000 transactions (seed.hpp), on its busiest customer account, against the
// real brenvika-api and PostgreSQL. Goal: under 100 ms.
//
//   bench_ledger_bulk [--runs 40]

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "seeded_company.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// One wizard save: a GOLD_GIVEN of `rows` gold lines, each with a per-mille labour accrual.
json request(const std::string& account, int rows) {
    // Filled in step: entry i of children is the labour of entry i of lines, and the two are tied
    // by key, not by position.
    json lines = json::array();
    json children = json::array();
    for (int i = 0; i < rows; ++i) {
        // An id made up for this request, such as row-0. The child repeats it as
        // parent_tx_line_id, so the two must stay equal and no two rows may share one.
        const std::string key = "row-" + std::to_string(i);
        // Weights run from 2 to 18 grams and then repeat: row 0 has 2, row 16 has 18, row 17 has 2
        // again.
        const double weight = 2 + i % 17;
        // Pure gold is the weight times the fineness in thousandths: 2 g at 916 is 1.832 g. A
        // change of fineness has to be made in both fields.
        lines.push_back({{"id", key},
                         {"line_type", "GOLD"},
                         {"weight_grams", weight},
                         {"millesimal_fineness", 916},
                         {"pure_gold_grams", weight * 916 / 1000},
                         {"product_name", "Bilezik"},
                         {"quantity", 1}});
        // The labour is 25 per mille of the gross weight, not of the pure gold: 2 g gives 0.05 g.
        // The factor 25 here and labor_rate must change together.
        children.push_back({{"type", "LABOR_ACCRUAL"},
                            {"link_type", "LABOR"},
                            {"is_accrual", true},
                            {"parent_tx_line_id", key},
                            {"lines", json::array({{{"line_type", "GOLD"},
                                                    {"pure_gold_grams", weight * 25 / 1000},
                                                    {"labor_type", "mm"},
                                                    {"weight_grams", weight},
                                                    {"labor_rate", 25}}})}});
    }
    // json::array is spelled out so that the single transaction is sent as a list of one.
    return {{"transactions", json::array({{{"account_id", account},
                                           {"type", "GOLD_GIVEN"},
                                           {"lines", lines},
                                           {"children", children}}})}};
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = vost::bench::runs_from_args(argc, argv, 40);
    auto seeded = vost::bench::start_seeded_company();
    if (!seeded)
        return 1;
    httplib::Client client("127.0.0.1", seeded->service.api_port);
    client.set_read_timeout(60, 0);
    std::string account;
    // The connection is used for this one lookup and closed at the end of the block, before any
    // timing. The transaction only reads, so it is left without a commit.
    try {
        pqxx::connection conn(seeded->service.pg->dsn());
        pqxx::work tx(conn);
        // exec_params1 throws unless exactly one row comes back. A company with no customer
        // transactions therefore ends in the catch below, not with an empty account id.
        account = tx.exec_params1(
                        "SELECT t.account_id::text FROM transactions t"
                        " JOIN accounts a ON a.id = t.account_id"
                        " WHERE t.company_id = $1 AND a.type = 'CUSTOMER'"
                        " GROUP BY t.account_id ORDER BY count(*) DESC LIMIT 1",
                        seeded->company_id)[0]
                      .as<std::string>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no account to measure: %s\n", e.what());
        return 1;
    }

    const httplib::Headers auth{{"Authorization", "Bearer " + seeded->token}};
    // Built once, outside the timed part, and posted unchanged by every run. The ledger grows as
    // the runs go on: 40 saves of 50 rows send 2,000 gold lines and as many accruals to the same
    // account.
    const std::string body = request(account, 50).dump();
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        auto res = client.Post("/api/v1/transactions/bulk", auth, body, "application/json");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Only 201 counts as a save; any other status stops the run before its time is recorded.
        if (!res || res->status != 201) {
            std::fprintf(stderr, "bulk: %d %s\n", res ? res->status : 0,
                         res ? res->body.substr(0, 500).c_str() : "");
            return 1;
        }
        times.push_back(ms);
    }
    const double p95 = vost::bench::percentile(times, 95);
    std::printf("bulk save of 50 rows with labour: p50 %.1f ms, p95 %.1f ms over %d runs\n",
                vost::bench::percentile(times, 50), p95, runs);
    // Like the other goals, this one is printed and not enforced: a miss still exits with 0.
    std::printf("goal (p95 under 100 ms): %s\n", p95 < 100 ? "met" : "missed");
    return 0;
}
