// p95 of GET /api/v1/transactions and /transactions/totals over the seeded company (seed.hpp),
// for a table of filters, against the real brenvika-api and PostgreSQL. Goal: under 150 ms each.
//
//   bench_ledger_list [--runs 40]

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

// A label and the query parameters that set this filter apart, without a leading &. An empty query
// means no filter beyond the common parameters.
struct Filter {
    const char* name;
    std::string query;
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = vost::bench::runs_from_args(argc, argv, 40);
    auto seeded = vost::bench::start_seeded_company();
    if (!seeded)
        return 1;
    httplib::Client client("127.0.0.1", seeded->service.api_port);
    client.set_read_timeout(60, 0);
    std::string account;
    try {
        pqxx::connection conn(seeded->service.pg->dsn());
        pqxx::work tx(conn);
        // The busiest account of any type. The null test is needed because the seeded spot trades
        // have no account: at one in 50 they are 4,000 of 200,000 rows, a group that could come
        // first and yield no id.
        account = tx.exec_params1(
                        "SELECT account_id::text FROM transactions WHERE company_id = $1 "
                        "AND account_id IS NOT NULL GROUP BY account_id "
                        "ORDER BY count(*) DESC LIMIT 1",
                        seeded->company_id)[0]
                      .as<std::string>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no account to measure: %s\n", e.what());
        return 1;
    }

    const std::string common = "include_children=true&exclude_accrual_transactions=true";
    // The dates are fixed, not counted from today, so they find rows only while the seeded three
    // years cover them. The rows column of the report shows a filter that matched nothing.
    const std::vector<Filter> filters = {
        {"current week", "from_date=2026-03-09&to_date=2026-03-15"},
        {"one month", "from_date=2026-02-01&to_date=2026-02-28"},
        {"one year", "from_date=2025-01-01&to_date=2025-12-31"},
        {"all time", ""},
        {"summary link",
         "types=GOLD_GIVEN,GOLD_GIVEN_SCRAP&has_labor=true"
         "&exclude_account_types=WORKSHOP,BRANCH,HEADQUARTERS"
         "&from_date=2025-01-01&to_date=2025-12-31"},
        {"fine gold, all time", "millesimal_min=995&millesimal_max=1000"},
        {"without labour, one year", "without_labor=true&from_date=2025-01-01&to_date=2025-12-31"},
        {"workshops", "account_types=WORKSHOP"},
        {"cash types excluded",
         "exclude_types=CASH_RECEIVED,CASH_GIVEN,FOREX_RECEIVED,FOREX_GIVEN"},
        {"one account, all time", "account_id=" + account},
        {"one account left out, all time", "exclude_account_ids=" + account},
    };
    const httplib::Headers auth{{"Authorization", "Bearer " + seeded->token}};
    std::printf("%-32s %10s %10s %10s %10s %9s\n", "filter", "list p50", "list p95", "totals p50",
                "totals p95", "rows");
    // Holds the verdict over both endpoints and all filters; one slow p95 is enough to turn it
    // false.
    bool within = true;
    for (const auto& f : filters) {
        std::vector<double> list, totals;
        long long rows = 0;
        for (int r = 0; r < runs; ++r) {
            // List and totals are asked in turn within each run, so both are measured under much
            // the same conditions. With 11 filters and 40 runs that makes 880 requests.
            for (const bool is_totals : {false, true}) {
                // Only the list is paged. The & before the filter is added only when there is one,
                // so the all time totals path ends right after the common parameters.
                const std::string path = std::string(is_totals ? "/api/v1/transactions/totals?"
                                                               : "/api/v1/transactions?") +
                                         common + (is_totals ? "" : "&limit=25&offset=0") +
                                         (f.query.empty() ? "" : "&" + f.query);
                // The path is built before the clock starts, and the time is taken before the
                // answer is checked or parsed.
                const auto start = Clock::now();
                auto res = client.Get(path, auth);
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (!res || res->status != 200) {
                    std::fprintf(stderr, "%s: %d %s\n", path.c_str(), res ? res->status : 0,
                                 res ? res->body.c_str() : "");
                    return 1;
                }
                (is_totals ? totals : list).push_back(ms);
                // meta.total is the number of transactions the filter matches, not the 25 or fewer
                // on the page. It is read from the first list answer alone, as later runs repeat
                // the same query.
                if (!is_totals && r == 0)
                    rows = json::parse(res->body)["meta"]["total"].get<long long>();
            }
        }
        const double lp95 = vost::bench::percentile(list, 95);
        const double tp95 = vost::bench::percentile(totals, 95);
        // Each endpoint has to meet the goal by itself: a list at 90 ms does not make up for
        // totals at 160 ms.
        within = within && lp95 < 150 && tp95 < 150;
        std::printf("%-32s %8.1fms %8.1fms %8.1fms %8.1fms %9lld\n", f.name,
                    vost::bench::percentile(list, 50), lp95, vost::bench::percentile(totals, 50),
                    tp95, rows);
    }
    // A missed goal does not change the exit code; only a failed start, lookup or request returns
    // 1.
    std::printf("goal (p95 under 150 ms): %s\n", within ? "met" : "missed");
    return 0;
}
