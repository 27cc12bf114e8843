// The service side of the dashboard over the seeded company (seed.hpp, its data ending now):
// p50 and p95 of every request the dashboard sends when it opens (feed tab "cari", figures
// shown), each measured alone, against the real brenvika-api and PostgreSQL. The screen's own
// figure (navigation to every card drawn, goal under 1.5 s) is the page's; this one tells how
// much of it the service takes: the requests go out together, so the slowest bounds the wait.
//
//   bench_dashboard_calls [--runs 30]

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "seeded_company.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string utc_now() {
    const auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = vost::bench::runs_from_args(argc, argv, 30);
    auto seeded = vost::bench::start_seeded_company({}, utc_now());
    if (!seeded)
        return 1;
    httplib::Client client("127.0.0.1", seeded->service.api_port);
    client.set_read_timeout(60, 0);

    const std::vector<std::pair<const char*, std::string>> reads = {
        {"getMe", "/api/v1/auth/me"},
        {"getCompany", "/api/v1/company"},
        {"getDashboardStats", "/api/v1/dashboard/stats"},
        {"getBalanceSheet", "/api/v1/vault/balance-sheet"},
        {"getProfitLoss", "/api/v1/vault/profit-loss"},
        {"getDailyNet 30", "/api/v1/reports/daily-net?days=30"},
        {"getDailyNet 90 cari", "/api/v1/reports/daily-net?days=90&category=cari"},
        {"getTopCustomers 10", "/api/v1/accounts/top?limit=10"},
        {"listWorkshops", "/api/v1/workshops"},
        {"listTransactions 60",
         "/api/v1/transactions?limit=60&include_children=true&exclude_accrual_transactions=true"},
        {"listAccounts (all)", "/api/v1/accounts"},
        {"getLookups", "/api/v1/lookup"},
        {"getUserPreferences", "/api/v1/user/preferences"},
        {"getSubCompanies", "/api/v1/sub-companies"},
        {"getBranchBalances", "/api/v1/sub-companies/balance-summary"},
    };
    const httplib::Headers auth{{"Authorization", "Bearer " + seeded->token}};
    std::printf("%-24s %10s %10s\n", "request", "p50", "p95");
    double slowest = 0;
    for (const auto& [what, path] : reads) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            const auto start = Clock::now();
            auto res = client.Get(path, auth);
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (!res || res->status != 200) {
                std::fprintf(stderr, "%s: %d %s\n", path.c_str(), res ? res->status : 0,
                             res ? res->body.substr(0, 300).c_str() : "");
                return 1;
            }
        }
        const double p95 = vost::bench::percentile(times, 95);
        slowest = std::max(slowest, p95);
        std::printf("%-24s %8.1fms %8.1fms\n", what, vost::bench::percentile(times, 50), p95);
    }
    std::printf("%zu requests; the slowest p95 %.1f ms of the page's 1.5 s\n", reads.size(),
                slowest);
    return 0;
}
