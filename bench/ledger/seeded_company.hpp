#pragma once
// What every ledger benchmark starts with: a throwaway PostgreSQL cluster and brenvika-api, an
// owner registered through the service, and the company seeded (seed.hpp).

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "seed.hpp"
#include "support/local_service.hpp"
#include "support/net.hpp"

namespace vost::bench {

struct SeededCompany {
    vost::testing::LocalService service;
    std::string company_id;
    std::string token;
};

inline int runs_from_args(int argc, char** argv, int fallback) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs")
            return std::atoi(argv[i + 1]);
    }
    return fallback;
}

inline double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(rank, v.size() - 1)];
}

// The data ends on Sunday 2026-03-15 (Istanbul), or at `end` (a UTC instant text) for a benchmark
// whose reads follow the service's own "now". Failures are printed; a failed statement ends the
// program through the normal path, so the cluster and the service are stopped by their owners.
inline std::optional<SeededCompany> start_seeded_company(
    const SeedSize& size = {}, const std::string& end = "2026-03-15T20:00:00Z") {
    auto service = vost::testing::start_local_service(BRENVIKA_API_EXE, vost::testing::free_port(),
                                                      vost::testing::free_port());
    if (!service) {
        std::fprintf(stderr, "%s\n", service.error().c_str());
        return std::nullopt;
    }
    httplib::Client client("127.0.0.1", service->api_port);
    client.set_read_timeout(60, 0);
    const nlohmann::json reg{{"company_name", "Ölçüm Kuyumculuk"},
                             {"owner_name", "Ölçüm"},
                             {"username", "kasa"},
                             {"email", "kasa@example.com"},
                             {"password", "Kasa#Anahtar9"}};
    auto registered = client.Post("/api/v1/auth/register", reg.dump(), "application/json");
    if (!registered || registered->status != 201) {
        std::fprintf(stderr, "cannot register\n");
        return std::nullopt;
    }
    const auto session = nlohmann::json::parse(registered->body)["data"];
    SeededCompany seeded{std::move(*service), session["company_id"], session["token"]};

    const auto t0 = std::chrono::steady_clock::now();
    try {
        pqxx::connection conn(seeded.service.pg->dsn());
        seed_company(conn, seeded.company_id, end, size);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seeding failed: %s\n", e.what());
        return std::nullopt;
    }
    std::printf("seeding: %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return seeded;
}

}  // namespace vost::bench
