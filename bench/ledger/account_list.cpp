// p95 of one page of GET /api/v1/accounts as the account list asks for it (20 accounts with their
// balance snapshots, inter-company accounts left out), for each sort, over a seeded company of
// 10,000 accounts and 200,000 transactions (seed.hpp), against the real brenvika-api and
// PostgreSQL. Goal: under 50 ms.
//
//   bench_account_list [--runs 50]

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "seeded_company.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// One row of the report: the label printed, and the whole path with its query string.
struct Case {
    const char* name;
    std::string query;
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = vost::bench::runs_from_args(argc, argv, 50);
    auto seeded = vost::bench::start_seeded_company({10000, 200000, 0.42});
    if (!seeded)
        return 1;
    httplib::Client client("127.0.0.1", seeded->service.api_port);
    client.set_read_timeout(60, 0);
    const httplib::Headers auth{{"Authorization", "Bearer " + seeded->token}};

    // The tail shared by every case. It carries no leading separator, so each query has to end in
    // & before it is appended.
    const std::string page =
        "is_archived=false&exclude_intercompany=true&include_balance=true&limit=20";
    // With limit=20, the offset of 40 skips two full pages and so asks for the third. The other
    // cases leave the offset out.
    const std::vector<Case> cases{
        {"overdue, customers", "/api/v1/accounts?type=CUSTOMER&sort_by=overdue&" + page},
        {"overdue, every type, third page",
         "/api/v1/accounts?sort_by=overdue&" + page + "&offset=40"},
        {"last activity, customers",
         "/api/v1/accounts?type=CUSTOMER&sort_by=last_activity&" + page},
        {"vip, customers with a balance",
         "/api/v1/accounts?type=CUSTOMER&has_balance=true&sort_by=vip&" + page},
        {"name, debtors", "/api/v1/accounts?direction=receivable&sort_by=name&" + page},
        {"search, customers", "/api/v1/accounts?type=CUSTOMER&search=a&sort_by=overdue&" + page},
    };

    // Turns false at the first case that misses the goal and stays so, whatever later cases
    // measure.
    bool met = true;
    for (const auto& c : cases) {
        std::vector<double> times;
        std::size_t rows = 0;
        for (int r = 0; r < runs; ++r) {
            const auto start = Clock::now();
            auto res = client.Get(c.query, auth);
            // The clock stops before the answer is checked or parsed, so the JSON work on this
            // side stays out of the figure.
            times.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (!res || res->status != 200) {
                // When no response came at all, the status prints as 0 and the body as empty.
                std::fprintf(stderr, "%s: %d %s\n", c.name, res ? res->status : 0,
                             res ? res->body.c_str() : "");
                return 1;
            }
            // Parsed once per case, since every run sends the same query. The count printed shows
            // whether the page was really full: 20 when enough accounts match, fewer otherwise.
            if (r == 0)
                rows = nlohmann::json::parse(res->body)["data"].size();
        }
        const double p95 = vost::bench::percentile(times, 95);
        met = met && p95 < 50;
        std::printf("listAccounts %-34s %2zu rows, p50 %.1f ms, p95 %.1f ms over %d runs\n", c.name,
                    rows, vost::bench::percentile(times, 50), p95, runs);
    }
    // The goal is only reported: a miss still exits with 0, and 1 is kept for a failed start or
    // request.
    std::printf("goal (p95 under 50 ms on every page): %s\n", met ? "met" : "missed");
    return 0;
}
