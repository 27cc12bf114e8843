// p95 of the vault's balance sheet, profit and loss (a year, all time) and yearly summary over
// the seeded company (seed.hpp), against the real brenvika-api and PostgreSQL. Goal: under 200 ms
// each.
//
//   bench_vault_reports [--runs 40]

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

// Seeds a company, then requests five reports over HTTP, `runs` times each, one after another on a
// single client, and prints p50 and p95 for each report. A sample covers the whole round trip, up
// to the received body. `seeded` owns the service, so it has to stay alive until the last request.
// A failed request ends the program with 1, while a missed goal is only printed and still returns
// 0.
int main(int argc, char** argv) {
    const int runs = vost::bench::runs_from_args(argc, argv, 40);
    auto seeded = vost::bench::start_seeded_company();
    if (!seeded)
        return 1;
    httplib::Client client("127.0.0.1", seeded->service.api_port);
    client.set_read_timeout(60, 0);

    const std::vector<std::pair<const char*, std::string>> reads = {
        {"balance sheet", "/api/v1/vault/balance-sheet"},
        {"profit-loss 2025", "/api/v1/vault/profit-loss?year=2025"},
        {"profit-loss all time", "/api/v1/vault/profit-loss"},
        {"yearly summary 2025", "/api/v1/vault/yearly-summary?year=2025"},
        {"yearly summary 2026", "/api/v1/vault/yearly-summary?year=2026"},
    };
    const httplib::Headers auth{{"Authorization", "Bearer " + seeded->token}};
    std::printf("%-24s %10s %10s\n", "read", "p50", "p95");
    bool within = true;
    for (const auto& [what, path] : reads) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            const auto start = Clock::now();
            auto res = client.Get(path, auth);
            // The sample is stored before the status is checked; a failed request returns just
            // below, so its sample never reaches a percentile.
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            // With no response at all there is no status to show, so 0 is printed in its place.
            if (!res || res->status != 200) {
                std::fprintf(stderr, "%s: %d %s\n", path.c_str(), res ? res->status : 0,
                             res ? res->body.c_str() : "");
                return 1;
            }
        }
        const double p95 = vost::bench::percentile(times, 95);
        // `within` can't turn true again, so a single report at 200 ms or more makes the verdict
        // for the whole run "missed".
        within = within && p95 < 200;
        std::printf("%-24s %8.1fms %8.1fms\n", what, vost::bench::percentile(times, 50), p95);
    }
    std::printf("goal (p95 under 200 ms): %s\n", within ? "met" : "missed");
    return 0;
}
