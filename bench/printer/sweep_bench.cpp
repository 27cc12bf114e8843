// The printer sweep of a /24 whose hosts stay silent, concurrent against one host after another.
//
// Runs inside a network namespace made here (root only): just the loopback interface, with
// nftables dropping every SYN except those to three listening "printers", so that 251 of the
// 254 connects get no answer at all, as on a quiet office network. Nothing leaves the namespace.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "printer/discovery.hpp"

extern char** environ;

namespace {

using vost::printer::discovery::DiscoveredNetworkPrinter;

constexpr std::uint16_t kPort = 9100;
// Sets the cost of a silent host: 251 of them one after another wait about 251 * 0.2 = 50 s, while
// 64 at a time need about four rounds, or 0.8 s.
constexpr auto kTimeout = std::chrono::milliseconds(200);
// Last octets, in ascending order, because the sweeps' results are compared with this list in
// order. 254 is also the last host swept.
const std::vector<int> kPrinters = {7, 100, 254};

// Returns the program's exit code, or -1 if it couldn't be started, couldn't be waited for or was
// killed by a signal, so a comparison with 0 covers every failure. The arguments are taken by
// value because argv needs writable strings.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // posix_spawnp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The namespace, entered by the calling thread for as long as this lives.
class SilentSubnet {
  public:
    // Each flag is set right after its step has succeeded, so an early return lets the destructor
    // undo exactly what was done. Every failure also leaves its reason in `why`.
    static std::optional<SilentSubnet> make(std::string& why) {
        if (::geteuid() != 0) {
            why = "needs root to make a network namespace";
            return std::nullopt;
        }
        SilentSubnet subnet;
        // The process id keeps two runs at the same time from using one name.
        subnet.name_ = fmt::format("vost-sweep-{}", ::getpid());
        if (run({"ip", "netns", "add", subnet.name_}) != 0) {
            why = "ip netns add failed";
            return std::nullopt;
        }
        subnet.made_ = true;
        std::string hosts;
        for (int host : kPrinters)
            hosts += fmt::format("{}127.0.0.{}", hosts.empty() ? "" : ", ", host);
        auto rules = std::filesystem::temp_directory_path() / (subnet.name_ + ".nft");
        // The temporary stream closes at the end of this statement, so the rules are fully written
        // before nft reads them. Only a SYN without ACK is dropped, which lets the printers'
        // SYN-ACK through; a dropped SYN gets no refusal either, so the connect waits for its
        // timeout.
        std::ofstream(rules) << fmt::format(
            "table inet vost_sweep {{\n"
            "  chain input {{\n"
            "    type filter hook input priority 0; policy accept;\n"
            "    ip daddr != {{ {} }} tcp flags & (syn | ack) == syn drop\n"
            "  }}\n"
            "}}\n",
            hosts);
        // A new namespace starts with its loopback down. The commands go through `ip netns exec`
        // because this thread is still outside.
        bool ok =
            run({"ip", "netns", "exec", subnet.name_, "ip", "link", "set", "lo", "up"}) == 0 &&
            run({"ip", "netns", "exec", subnet.name_, "nft", "-f", rules.string()}) == 0;
        std::filesystem::remove(rules);
        if (!ok) {
            why = "could not set up the namespace's loopback and rules";
            return std::nullopt;
        }
        // Has to be opened before setns; afterwards the same path would lead to the new namespace
        // and there would be no way back.
        subnet.home_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        int target =
            ::open(fmt::format("/run/netns/{}", subnet.name_).c_str(), O_RDONLY | O_CLOEXEC);
        // setns moves only the calling thread, but threads it starts later inherit the namespace.
        bool entered = subnet.home_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            ::close(target);
        if (!entered) {
            why = "could not enter the namespace";
            return std::nullopt;
        }
        subnet.entered_ = true;
        // A socket belongs to the namespace it was created in, so the printers can listen only
        // after the move.
        for (int host : kPrinters) {
            if (!subnet.listen_on(host)) {
                why = "could not listen inside the namespace";
                return std::nullopt;
            }
        }
        return subnet;
    }

    // The source is left with cleared flags, home_ at -1 and no listeners; otherwise its
    // destructor would leave and delete the namespace that the new object now owns.
    SilentSubnet(SilentSubnet&& other) noexcept
        : name_(std::move(other.name_)),
          made_(std::exchange(other.made_, false)),
          entered_(std::exchange(other.entered_, false)),
          home_(std::exchange(other.home_, -1)),
          listeners_(std::move(other.listeners_)) {}

    // The order matters: home_ is needed to go back, so it is closed after setns, and the
    // namespace is deleted from outside.
    ~SilentSubnet() {
        for (int fd : listeners_)
            ::close(fd);
        if (entered_)
            ::setns(home_, CLONE_NEWNET);
        if (home_ >= 0)
            ::close(home_);
        if (made_)
            run({"ip", "netns", "delete", name_});
    }

  private:
    SilentSubnet() = default;

    bool listen_on(int host) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Stored before bind and listen, so that the destructor closes the socket even if one of
        // them fails.
        listeners_.push_back(fd);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kPort);
        address.sin_addr.s_addr = htonl(0x7F000000u | static_cast<std::uint32_t>(host));
        // Nothing calls accept; a connect succeeds once the kernel has queued it in the backlog.
        return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(fd, 64) == 0;
    }

    std::string name_;
    bool made_ = false;
    bool entered_ = false;
    int home_ = -1;
    std::vector<int> listeners_;
};

std::vector<DiscoveredNetworkPrinter> expected() {
    std::vector<DiscoveredNetworkPrinter> printers;
    for (int host : kPrinters)
        printers.push_back({fmt::format("127.0.0.{}", host), kPort});
    return printers;
}

// The baseline. Hosts are tried in ascending order, so the result can be compared with
// `expected()` directly; 0 and 255, the network and broadcast addresses of a /24, are left out.
std::vector<DiscoveredNetworkPrinter> one_after_another() {
    std::vector<DiscoveredNetworkPrinter> found;
    for (unsigned host = 1; host <= 254; ++host) {
        if (auto printer = vost::printer::discovery::probe_printer_host(
                "127.0.0", static_cast<std::uint8_t>(host), kPort, kTimeout))
            found.push_back(*printer);
    }
    return found;
}

// A time of 0 means that the benchmark gave no result; `same` starts true and is cleared by the
// first mismatch.
struct Figures {
    double sequential_s = 0;
    double concurrent_s = 0;
    bool same = true;
};

// Times only the sweep, not the comparison after it. The library may call this several times while
// it looks for an iteration count; each complete call overwrites `seconds`, so the last one
// counts.
template <class Sweep>
void measure(benchmark::State& state, const std::string& skip, Sweep sweep, double& seconds,
             bool& same) {
    if (!skip.empty()) {
        state.SkipWithError(skip.c_str());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto found = sweep();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The order counts as well as the content, so a sweep must return its printers by
        // ascending host.
        if (found != expected()) {
            same = false;
            state.SkipWithError("the sweep found something else");
            return;
        }
    }
    seconds = total / static_cast<double>(state.iterations());
    state.counters["hosts"] = 254;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string skip;
    auto subnet = SilentSubnet::make(skip);
    Figures figures;

    // A single pass is enough at about 50 s. Real time is used because a sweep mostly waits, which
    // hardly shows as CPU time.
    benchmark::RegisterBenchmark("sweep_silent_24/one_after_another",
                                 [&](benchmark::State& state) {
                                     measure(state, skip, one_after_another, figures.sequential_s,
                                             figures.same);
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("sweep_silent_24/concurrent_64",
                                 [&](benchmark::State& state) {
                                     measure(
                                         state, skip,
                                         [] {
                                             return vost::printer::discovery::sweep_network(
                                                 "127.0.0", kPort, {kTimeout, 64});
                                         },
                                         figures.concurrent_s, figures.same);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Either time is still 0 if its benchmark was skipped or filtered out, and the ratio would
    // then mean nothing.
    if (figures.sequential_s > 0 && figures.concurrent_s > 0) {
        std::printf(
            "sweep of a silent /24: one after another %.2f s, concurrent %.2f s, %.0fx "
            "faster, same result: %s\n",
            figures.sequential_s, figures.concurrent_s, figures.sequential_s / figures.concurrent_s,
            figures.same ? "yes" : "no");
    }
    return 0;
}
