// p99 of POST /api/v1/auth/login under N concurrent loopback clients (each with its own
// keep-alive connection), for a bounded time, against the real brenvika-api and PostgreSQL.
//
//   bench_api_login [--clients 50] [--seconds 5] [--pg-port P] [--api-port P]

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/local_service.hpp"
#include "support/net.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// Registration and login both send this value; if they differed, the logins would be refused and
// nothing would be measured.
const std::string kPassword = "Kasa#Anahtar9";

struct Args {
    int clients = 50;
    int seconds = 5;
    // 0 means no port was given, and parse() then picks a free one.
    int pg_port = 0;
    int api_port = 0;
};

// Reads the arguments as key and value pairs. A last key without a value is ignored, and so are
// unknown keys. atoi turns text that is not a number into 0, which for a port means "pick a free
// one".
Args parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (key == "--clients")
            a.clients = value;
        if (key == "--seconds")
            a.seconds = value;
        if (key == "--pg-port")
            a.pg_port = value;
        if (key == "--api-port")
            a.api_port = value;
    }
    if (a.pg_port == 0)
        a.pg_port = vost::testing::free_port();
    if (a.api_port == 0)
        a.api_port = vost::testing::free_port();
    return a;
}

// The samples must already be in ascending order. An empty set gives 0.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    // Rounds to the nearest index: for 200 samples and p = 99, 0.99 * 199 + 0.5 = 197.51, so index
    // 197 is taken. No interpolation is done, so the result is a time that was really measured.
    const auto rank =
        static_cast<std::size_t>(p / 100.0 * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(rank, sorted.size() - 1)];
}

// VmHWM is the highest resident size the process has reached so far, reported by Linux in kB. The
// process must still exist; -1 means the file or the line could not be read.
long peak_rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Skips the six characters of the label; atol then passes over the blanks and stops at the
        // unit.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const Args args = parse(argc, argv);
    auto service =
        vost::testing::start_local_service(BRENVIKA_API_EXE, args.pg_port, args.api_port);
    if (!service) {
        std::fprintf(stderr, "%s\n", service.error().c_str());
        return 1;
    }

    // Built once and only read by the client threads, so serialising it is not part of the
    // measured time.
    const std::string login_body =
        nlohmann::json{{"username", "kasa"}, {"password", kPassword}}.dump();
    {
        // Creates the account that all clients log in to. The block ends this connection before
        // the load begins.
        httplib::Client client("127.0.0.1", args.api_port);
        const nlohmann::json reg{{"company_name", "Ölçüm Kuyumculuk"},
                                 {"owner_name", "Ölçüm"},
                                 {"username", "kasa"},
                                 {"email", "kasa@example.com"},
                                 {"password", kPassword}};
        auto res = client.Post("/api/v1/auth/register", reg.dump(), "application/json");
        if (!res || res->status != 201) {
            std::fprintf(stderr, "registration failed\n");
            return 1;
        }
    }

    std::atomic<bool> go{false};
    std::atomic<int> warmed{0};
    std::atomic<long> failures{0};
    // Sized before the threads start and never resized, so each client can append to its own
    // vector without a lock.
    std::vector<std::vector<double>> per_client(static_cast<std::size_t>(args.clients));
    std::vector<std::thread> clients;
    const auto deadline_after = std::chrono::seconds(args.seconds);
    Clock::time_point start;
    for (int c = 0; c < args.clients; ++c) {
        // Everything but the index is captured by reference, which holds because the threads are
        // joined before these locals go away. The index is copied since the loop changes it.
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", args.api_port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);  // as browsers do
            client.set_read_timeout(60, 0);
            // One warm-up request opens the connection.
            (void)client.Post("/api/v1/auth/login", login_body, "application/json");
            // Counted even if the warm-up request failed; otherwise the main thread would wait
            // forever.
            ++warmed;
            while (!go.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto deadline = start + deadline_after;
            auto& samples = per_client[static_cast<std::size_t>(c)];
            // Checked only between requests, so one begun just before the deadline still finishes
            // and is counted.
            while (Clock::now() < deadline) {
                const auto t0 = Clock::now();
                auto res = client.Post("/api/v1/auth/login", login_body, "application/json");
                const auto t1 = Clock::now();
                if (!res || res->status != 200) {
                    // The post-increment hands each failure its own number across threads, so at
                    // most five are printed while all are counted.
                    if (failures++ < 5) {
                        std::fprintf(stderr, "  failed: %s\n",
                                     res ? std::to_string(res->status).c_str()
                                         : httplib::to_string(res.error()).c_str());
                    }
                    // A failed request leaves no sample, so quick errors cannot pull the
                    // percentiles down.
                    continue;
                }
                samples.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        });
    }
    // Start together once every connection is open (and before the server's 5 s keep-alive
    // limit closes an idle one).
    while (warmed.load() < args.clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Must be set before `go`: start is a plain variable, and the atomic store and load of `go`
    // are what make its value visible to the clients.
    start = Clock::now();
    go = true;
    for (auto& t : clients)
        t.join();
    // Taken after the joins, so the rate also covers requests that ran past the deadline.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    // Percentiles are taken over the pooled samples, since averaging per-client percentiles would
    // not give the overall one.
    std::vector<double> all;
    for (const auto& s : per_client)
        all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());

    std::printf("login, %d concurrent loopback clients, %d s, %u cores:\n", args.clients,
                args.seconds, std::thread::hardware_concurrency());
    std::printf("  requests %zu (%.1f/s), failures %ld\n", all.size(),
                static_cast<double>(all.size()) / elapsed, failures.load());
    std::printf("  p50 %.1f ms  p90 %.1f ms  p99 %.1f ms  max %.1f ms\n", percentile(all, 50),
                percentile(all, 90), percentile(all, 99), all.empty() ? 0.0 : all.back());

    // A cheap signed-in request on one kept-alive connection: what every screen pays per call.
    {
        httplib::Client client("127.0.0.1", args.api_port);
        client.set_keep_alive(true);
        auto login = client.Post("/api/v1/auth/login", login_body, "application/json");
        const std::string token = nlohmann::json::parse(login->body)["data"]["token"];
        const httplib::Headers auth{{"Authorization", "Bearer " + token}};
        std::vector<double> me;
        // One failed call ends the run with exit code 1 before this part is reported.
        for (int i = 0; i < 500; ++i) {
            const auto t0 = Clock::now();
            auto res = client.Get("/api/v1/auth/me", auth);
            if (!res || res->status != 200)
                return 1;
            me.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        std::sort(me.begin(), me.end());
        std::printf("getMe, 1 client, kept-alive connection, 500 calls:\n");
        std::printf("  p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", percentile(me, 50),
                    percentile(me, 99), me.back());
    }
    // Read while the service is still running, and covers its whole life, including startup and
    // both measurements. Dividing by 1024 turns KiB into MiB.
    std::printf("  brenvika-api peak RSS %.1f MiB\n",
                static_cast<double>(peak_rss_kib(service->api->pid())) / 1024.0);
    // A run without a single successful login also fails, even if no failure was counted.
    return failures.load() == 0 && !all.empty() ? 0 : 1;
}
