// p99 of POST /api/v1/company/balance-pin/verify with N sessions checking at once (each with its
// own keep-alive connection and its own session of one company), for a bounded time, against the
// real brenvika-api and PostgreSQL. Also the time of one check with nothing else running.
//
//   bench_api_pin [--sessions 10] [--seconds 5]

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/local_service.hpp"
#include "support/net.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
const std::string kPassword = "Kasa#Anahtar9";
// The digits must match the new_pin that main sets through PUT, because the timed loop counts any
// answer whose valid is not true as a failure.
const std::string kPin = R"({"pin":"2468"})";

// Picks one real sample by rounded rank, without interpolating, so the input must already be
// sorted ascending. With 20 samples, p 50 gives 0.5 * 19 + 0.5 = 10, the eleventh smallest; p 99
// gives 18.81 + 0.5, cut to 19, the largest.
double percentile(const std::vector<double>& sorted, double p) {
    // Has to come before size() - 1 is computed: size() is unsigned and would wrap round on an
    // empty vector.
    if (sorted.empty())
        return 0;
    const auto rank =
        static_cast<std::size_t>(p / 100.0 * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(rank, sorted.size() - 1)];
}

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    int sessions = 10;
    int seconds = 5;
    // Arguments are read as key and value pairs. A last key without a value is ignored, and an
    // unknown key is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--sessions")
            sessions = std::atoi(argv[i + 1]);
        if (key == "--seconds")
            seconds = std::atoi(argv[i + 1]);
    }
    const int api_port = vost::testing::free_port();
    auto service =
        vost::testing::start_local_service(BRENVIKA_API_EXE, vost::testing::free_port(), api_port);
    if (!service) {
        std::fprintf(stderr, "%s\n", service.error().c_str());
        return 1;
    }

    httplib::Client setup("127.0.0.1", api_port);
    const json reg{{"company_name", "Ölçüm Kuyumculuk"},
                   {"owner_name", "Ölçüm"},
                   {"username", "kasa"},
                   {"email", "kasa@example.com"},
                   {"password", kPassword}};
    auto registered = setup.Post("/api/v1/auth/register", reg.dump(), "application/json");
    // A request that got no response is a false result with no status to read, so it is tested
    // first, here and after every other call.
    if (!registered || registered->status != 201)
        return 1;
    const std::string owner = json::parse(registered->body)["data"]["token"];
    auto set = setup.Put("/api/v1/company/balance-pin", {{"Authorization", "Bearer " + owner}},
                         R"({"new_pin":"2468"})", "application/json");
    if (!set || set->status != 200)
        return 1;
    // One login per session: thread s sends tokens[s], so the concurrent checks run under separate
    // sessions of the same user.
    std::vector<std::string> tokens;
    const std::string login = json{{"username", "kasa"}, {"password", kPassword}}.dump();
    for (int s = 0; s < sessions; ++s) {
        auto res = setup.Post("/api/v1/auth/login", login, "application/json");
        if (!res || res->status != 200)
            return 1;
        tokens.push_back(json::parse(res->body)["data"]["token"]);
    }

    // The baseline is taken before any thread exists, on the connection object already used for
    // the setup. One failed call ends the run, so 20 samples are certain when alone.back() is read
    // further down.
    std::vector<double> alone;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = Clock::now();
        auto res = setup.Post("/api/v1/company/balance-pin/verify",
                              {{"Authorization", "Bearer " + owner}}, kPin, "application/json");
        if (!res || res->status != 200)
            return 1;
        alone.push_back(ms_since(t0));
    }
    std::sort(alone.begin(), alone.end());

    // Start gate: each thread warms up, raises warmed and waits for go; main opens the gate once
    // warmed reaches sessions.
    std::atomic<bool> go{false};
    std::atomic<int> warmed{0};
    std::atomic<long> failures{0};
    // Sized before the threads start, so the outer vector never reallocates and each thread
    // appends only to its own element, without a lock.
    std::vector<std::vector<double>> per_session(static_cast<std::size_t>(sessions));
    std::vector<std::thread> threads;
    // Not atomic, so the order matters: main writes it before setting go, and the threads read it
    // only after they have seen go true. Swapping those two steps would be a data race.
    Clock::time_point start;
    for (int s = 0; s < sessions; ++s) {
        // s is captured by value because the loop goes on changing it. Everything else is shared
        // by reference and outlives the threads, since main joins them before it returns.
        threads.emplace_back([&, s] {
            httplib::Client client("127.0.0.1", api_port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(60, 0);
            const httplib::Headers auth{{"Authorization", "Bearer " + tokens[s]}};
            (void)client.Post("/api/v1/company/balance-pin/verify", auth, kPin, "application/json");
            // Raised whatever the warm-up call returned, so a failed one cannot leave main
            // waiting. That call is not timed; it keeps the cost of connecting out of the samples.
            ++warmed;
            while (!go.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            auto& samples = per_session[static_cast<std::size_t>(s)];
            // The deadline is tested only between requests, so a check begun just before it runs
            // to its end and is counted in full.
            while (Clock::now() < start + std::chrono::seconds(seconds)) {
                const auto t0 = Clock::now();
                auto res = client.Post("/api/v1/company/balance-pin/verify", auth, kPin,
                                       "application/json");
                // A failed or wrong answer adds no sample. The percentiles therefore describe
                // successful checks only, and failures are reported as a separate count.
                if (!res || res->status != 200 || json::parse(res->body)["data"]["valid"] != true) {
                    ++failures;
                    continue;
                }
                samples.push_back(ms_since(t0));
            }
        });
    }
    while (warmed.load() < sessions)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    start = Clock::now();
    go = true;
    for (auto& t : threads)
        t.join();

    std::vector<double> all;
    // Read without a lock, which is sound only because every thread has been joined.
    for (const auto& s : per_session)
        all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());
    std::printf("verifyBalancePin, one check alone, 20 calls: p50 %.1f ms  max %.1f ms\n",
                percentile(alone, 50), alone.back());
    std::printf("verifyBalancePin, %d sessions at once, %d s, %u cores:\n", sessions, seconds,
                std::thread::hardware_concurrency());
    std::printf("  checks %zu, failures %ld\n", all.size(), failures.load());
    std::printf("  p50 %.1f ms  p90 %.1f ms  p99 %.1f ms  max %.1f ms\n", percentile(all, 50),
                percentile(all, 90), percentile(all, 99), all.empty() ? 0.0 : all.back());
    // A run without samples also counts as failed: with --seconds 0 the deadline has passed before
    // the first timed check, so the exit code is 1 even with no failures.
    return failures.load() == 0 && !all.empty() ? 0 : 1;
}
