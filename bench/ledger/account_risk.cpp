// p95 of GET /api/v1/accounts/risk-summary (every account's risk, computed on read from the gold
// postings) over a seeded company of 5,000 accounts and 200,000 transactions (seed.hpp), against
// the real brenvika-api and PostgreSQL. Goal: under 300 ms.
//
//   bench_account_risk [--runs 20]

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

}  // namespace

int main(int argc, char** argv) {
    const int runs = vost::bench::runs_from_args(argc, argv, 20);
    auto seeded = vost::bench::start_seeded_company({5000, 200000, 0.42});
    if (!seeded)
        return 1;
    httplib::Client client("127.0.0.1", seeded->service.api_port);
    client.set_read_timeout(60, 0);

    const httplib::Headers auth{{"Authorization", "Bearer " + seeded->token}};
    std::vector<double> times;
    // Both are taken from the first answer only: records counts the accounts returned, scored
    // those with a score that is not null.
    std::size_t records = 0, scored = 0;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        auto res = client.Get("/api/v1/accounts/risk-summary", auth);
        // Measured up to the arrival of the answer; parsing the body, which lists every account,
        // comes after and is not part of the time.
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // One failed request ends the benchmark, so a p95 is never printed over fewer runs than
        // asked for.
        if (!res || res->status != 200) {
            std::fprintf(stderr, "%d %s\n", res ? res->status : 0, res ? res->body.c_str() : "");
            return 1;
        }
        if (r == 0) {
            const auto data = json::parse(res->body)["data"];
            records = data.size();
            // An account may come back without a score. Scores of 4, null and 7 would give 3
            // records and 2 scored.
            for (const auto& d : data)
                scored += d["score"].is_null() ? 0 : 1;
        }
    }
    const double p95 = vost::bench::percentile(times, 95);
    std::printf(
        "listAccountRisk: %zu accounts (%zu scored), p50 %.1f ms, p95 %.1f ms over %d runs\n",
        records, scored, vost::bench::percentile(times, 50), p95, runs);
    // Exactly 300 ms is a miss. The verdict is text only, and the exit code is 0 either way.
    std::printf("goal (p95 under 300 ms): %s\n", p95 < 300 ? "met" : "missed");
    return 0;
}
