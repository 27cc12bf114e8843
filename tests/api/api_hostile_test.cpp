// brenvika-api against clients that try to exhaust it: the real program and PostgreSQL, attacks
// from loopback, bounded in count and time, with /health asked all the while. Each attack prints
// the service's memory peak and the slowest /health answer it saw.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <thread>

#include "api_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using namespace vost::testing::api;
using Clock = std::chrono::steady_clock;

// A plain TCP client that sends exactly the bytes it is given.
class RawClient {
  public:
    explicit RawClient(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    bool readable(std::chrono::milliseconds wait) const {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, static_cast<int>(wait.count())) > 0;
    }
    // What arrives until the peer closes or nothing comes for `quiet`.
    std::string read(std::chrono::milliseconds quiet = 2000ms) {
        std::string out;
        char buf[4096];
        while (readable(quiet)) {
            const auto n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // Whether the peer has closed (a read gives end of stream or an error).
    bool closed_by_peer() const {
        if (!readable(0ms))
            return false;
        char c;
        return recv(fd_, &c, 1, MSG_DONTWAIT) <= 0;
    }

  private:
    int fd_ = -1;
};

int status_of(const std::string& answer) {
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

class HostileClients : public ApiFixture {
  protected:
    static void SetUpTestSuite() { start_backend(); }
    static void TearDownTestSuite() { stop_backend(); }

    static int port() { return backend_->api->port(); }

    // The service's resident-memory peak so far, in MiB.
    static long peak_mib() {
        std::ifstream status("/proc/" + std::to_string(backend_->api->pid()) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0)
                return std::atol(line.c_str() + 6) / 1024;
        }
        return -1;
    }

    // Asks /health every 100 ms on a fresh connection while `attack` runs (at least once); every
    // answer must be
    // 200. Prints the figures under `name`.
    template <typename Attack>
    static void with_health_probe(const char* name, Attack&& attack) {
        std::atomic<bool> done{false};
        std::vector<double> latencies;
        int failures = 0;
        std::thread probe([&] {
            do {
                httplib::Client client("127.0.0.1", port());
                client.set_connection_timeout(10, 0);
                client.set_read_timeout(10, 0);
                const auto started = Clock::now();
                const auto res = client.Get("/health");
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - started).count());
                if (!res || res->status != 200)
                    ++failures;
                std::this_thread::sleep_for(100ms);
            } while (!done);
        });
        attack();
        done = true;
        probe.join();
        ASSERT_FALSE(latencies.empty());
        EXPECT_EQ(failures, 0) << name;
        std::sort(latencies.begin(), latencies.end());
        std::cout << "[figures] " << name << ": memory peak " << peak_mib() << " MiB; /health over "
                  << latencies.size() << " probes: median " << latencies[latencies.size() / 2]
                  << " ms, slowest " << latencies.back() << " ms\n";
    }
};

// Heads the service will not read, each refused with its code in the envelope.
TEST_F(HostileClients, OversizedHeadsAreRefusedWithTheirCode) {
    std::string many_headers;
    for (int i = 0; i < 101; ++i)
        many_headers += "X-H" + std::to_string(i) + ": v\r\n";
    struct Case {
        const char* what;
        std::string head;
        int status;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"a long address", "GET /api/v1/" + std::string(9000, 'a') + " HTTP/1.1\r\n", 414,
         "URI_TOO_LONG"},
        {"one long header", "GET /health HTTP/1.1\r\nX-Long: " + std::string(20000, 'b') + "\r\n",
         431, "HEADERS_TOO_LARGE"},
        {"too many headers", "GET /health HTTP/1.1\r\n" + many_headers, 431, "HEADERS_TOO_LARGE"},
        {"a body announced beyond the limit",
         "POST /api/v1/auth/login HTTP/1.1\r\nContent-Type: application/json\r\n"
         "Content-Length: 16777217\r\n",
         413, "PAYLOAD_TOO_LARGE"},
        {"not HTTP", "HELLO THERE\r\n", 400, "BAD_REQUEST"},
    };
    for (const auto& c : cases) {
        RawClient client(port());
        ASSERT_TRUE(client.connected());
        client.send(c.head + "Host: 127.0.0.1\r\n\r\n");
        const std::string answer = client.read();
        EXPECT_EQ(status_of(answer), c.status) << c.what << ": " << answer.substr(0, 200);
        const auto body = json::parse(answer.substr(answer.find("\r\n\r\n") + 4), nullptr, false);
        EXPECT_EQ(body.is_object() ? body["error"].value("code", "") : "", c.code) << c.what;
    }
    // 100 headers are still a request.
    std::string hundred;
    for (int i = 0; i < 98; ++i)
        hundred += "X-H" + std::to_string(i) + ": v\r\n";
    RawClient client(port());
    client.send("GET /health HTTP/1.1\r\n" + hundred +
                "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(status_of(client.read()), 200);
}

// A client that waits to be told to go on before it sends its body (as curl does for larger
// bodies) is told so, and then answered.
TEST_F(HostileClients, AClientThatAsksToGoOnIsAnswered) {
    const std::string body = R"({"username":"kimse","password":"Yanlis#Sifre1"})";
    RawClient client(port());
    client.send(
        "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\nExpect: 100-continue\r\n"
        "Connection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(status_of(client.read(500ms)), 100);
    client.send(body);
    const std::string answer = client.read();
    EXPECT_EQ(status_of(answer), 401) << answer.substr(0, 200);
    EXPECT_NE(answer.find("INVALID_CREDENTIALS"), std::string::npos);
}

// Bodies that would cost the parser far more than their size, eight of each at once, each just
// under the size limit: refused before the parser builds anything from them.
TEST_F(HostileClients, CostlyBodiesInParallel) {
    constexpr std::size_t kSize = 16 * 1024 * 1024 - 64;
    std::string values = "[";
    while (values.size() < kSize)
        values += "0,";
    values += "0]";
    struct Case {
        const char* what;
        std::string body;
        int status;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"8 nested 16 MiB bodies", std::string(kSize, '['), 400, "INVALID_JSON"},
        {"8 bodies of 8 million values", values, 413, "PAYLOAD_TOO_LARGE"},
    };
    for (const auto& c : cases) {
        std::vector<Answer> answers(8);
        with_health_probe(c.what, [&] {
            std::vector<std::thread> senders;
            for (auto& answer : answers) {
                senders.emplace_back([&] { answer = call("POST", "/api/v1/auth/login", c.body); });
            }
            for (auto& t : senders)
                t.join();
        });
        for (const auto& a : answers) {
            EXPECT_EQ(a.status, c.status) << c.what;
            EXPECT_EQ(a.code(), c.code) << c.what;
        }
    }
    // The bodies themselves are 128 MiB at a time; unbounded, one nested body cost about
    // 470 MiB and eight flat ones 1.6 GiB.
    EXPECT_LT(peak_mib(), 400);

    // The bound itself: 100 000 values are read (the field is then of the wrong type), one more
    // is not.
    const auto form = [](std::size_t n) {
        std::string list = "[0";
        for (std::size_t i = 1; i < n; ++i)
            list += ",0";
        return R"({"username":)" + list + R"(],"password":"x"})";
    };
    EXPECT_EQ(call("POST", "/api/v1/auth/login", form(99'999)).code(), "VALIDATION_ERROR");
    EXPECT_EQ(call("POST", "/api/v1/auth/login", form(100'000)).code(), "PAYLOAD_TOO_LARGE");
}

// One connection that never ends its head: cut off at the head limit, long before 120 MB.
TEST_F(HostileClients, HeaderFloodIsCutOff) {
    std::size_t sent = 0;
    std::string answer;
    with_health_probe("header flood", [&] {
        RawClient client(port());
        ASSERT_TRUE(client.connected());
        std::string chunk = "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (int i = 0; i < 4000; ++i)
            chunk += "X-Flood: " + std::to_string(i) + "\r\n";
        while (sent < 120'000'000 && !client.readable(0ms)) {
            if (!client.send(chunk))
                break;
            sent += chunk.size();
        }
        answer = client.read();
    });
    EXPECT_EQ(status_of(answer), 431) << answer.substr(0, 200);
    std::cout << "[figures] header flood: " << sent << " bytes sent before the answer\n";
    EXPECT_LT(sent, 120'000'000u);
}

// Clients that send a header line now and then never finish a head: they hold no worker, so
// /health answers all along, and each is cut off at the head deadline.
TEST_F(HostileClients, SlowClientsHoldNoWorker) {
    std::vector<std::unique_ptr<RawClient>> clients;
    std::size_t cut = 0;
    with_health_probe("70 slow clients", [&] {
        for (int i = 0; i < 70; ++i) {
            clients.push_back(std::make_unique<RawClient>(port()));
            ASSERT_TRUE(clients.back()->connected());
            clients.back()->send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        }
        // A line every second from each, for at most 20 s (the head deadline is 10 s).
        const auto until = Clock::now() + 20s;
        while (cut < clients.size() && Clock::now() < until) {
            std::this_thread::sleep_for(1s);
            cut = 0;
            for (auto& c : clients) {
                if (c->closed_by_peer() || !c->send("X-Slow: 1\r\n"))
                    ++cut;
            }
        }
    });
    EXPECT_EQ(cut, clients.size());
}

}  // namespace
