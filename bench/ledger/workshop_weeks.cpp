// p95 of GET /api/v1/workshops/{id}/weekly-balances for a workshop with three years of weeks and
// 50,000 movements, against the real brenvika-api and PostgreSQL. Goal: under 100 ms.
//
//   bench_workshop_weeks [--runs 50]

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "seeded_company.hpp"

// Seeds a small company, writes one workshop and its 50,000 movements straight into the database,
// then times the same weekly-balances request `runs` times through the service. The insert has to
// be committed before the first request, because the service can't see rows of an open
// transaction. A failed insert or request returns 1; a missed goal is only printed.
int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const int runs = vost::bench::runs_from_args(argc, argv, 50);
    // The company itself stays small, with 10 accounts and 100 transactions, since the rows this
    // benchmark is about are the movements inserted below.
    auto seeded = vost::bench::start_seeded_company({10, 100, 0.42});
    if (!seeded)
        return 1;
    std::string workshop;
    try {
        pqxx::connection conn(seeded->service.pg->dsn());
        pqxx::work tx(conn);
        // The id comes back as text because it is used twice more: as the second parameter of the
        // movements insert and inside the request path.
        workshop = tx.exec_params1(
                         "INSERT INTO workshops (company_id, name, type) VALUES"
                         " ($1::uuid, 'Döküm', 'CASTING') RETURNING id::text",
                         seeded->company_id)[0]
                       .as<std::string>();
        // Spread over the three years before now, every kind, booked to the week of their day.
        tx.exec_params0(
            "INSERT INTO workshop_movements (company_id, workshop_id, week_year, week_number, type,"
            " direction, weight_grams, millesimal_fineness, pure_gold_grams, product_name,"
            " created_at)"
            " SELECT $1::uuid, $2::uuid, to_char(at, 'IYYY')::int, to_char(at, 'IW')::int, kind,"
            "  CASE WHEN kind IN ('DEPOSIT', 'CARRY_FORWARD') THEN 'IN' ELSE 'OUT' END,"
            "  w, 916, w * 0.916, 'Bilezik', at"
            " FROM (SELECT now() - (i * interval '1 day' * 3 * 365 / 50000) AS at,"
            "   (ARRAY['DEPOSIT', 'OUTPUT', 'OUTPUT', 'FIRE_LOSS'])[1 + i % 4] AS kind,"
            "   1 + (i % 97) / 10.0 AS w FROM generate_series(1, 50000) i) m",
            seeded->company_id, workshop);
        // The rows just inserted lie 1095 days / 50000, about 31.5 minutes, apart, and half of
        // them are OUTPUT. ANALYZE gives the planner statistics that include them, so the timed
        // query isn't planned as if the table were still nearly empty.
        tx.exec0("ANALYZE workshop_movements");
        tx.commit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seeding the workshop failed: %s\n", e.what());
        return 1;
    }
    httplib::Client client("127.0.0.1", seeded->service.api_port);
    client.set_read_timeout(60, 0);
    const httplib::Headers auth{{"Authorization", "Bearer " + seeded->token}};
    const std::string path = "/api/v1/workshops/" + workshop + "/weekly-balances";
    std::vector<double> times;
    std::size_t weeks = 0;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        auto res = client.Get(path, auth);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!res || res->status != 200) {
            std::fprintf(stderr, "%d %s\n", res ? res->status : 0, res ? res->body.c_str() : "");
            return 1;
        }
        // The body is parsed for the first run only, after its sample was taken, so counting the
        // weeks adds nothing to the figures.
        if (r == 0)
            weeks = nlohmann::json::parse(res->body)["data"].size();
    }
    const double p95 = vost::bench::percentile(times, 95);
    std::printf(
        "getWeeklyBalances %zu weeks of 50000 movements: p50 %.1f ms, p95 %.1f ms over %d runs\n",
        weeks, vost::bench::percentile(times, 50), p95, runs);
    std::printf("goal (p95 under 100 ms): %s\n", p95 < 100 ? "met" : "missed");
    return 0;
}
