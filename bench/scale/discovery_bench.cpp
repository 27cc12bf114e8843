// Discovery time over 1, 4 and 16 serial ports, as the scale service runs it (its own windows:
// 700 ms listen, 100 ms reads, 500 ms after each probe; probing on, as by default):
//   - silent ports without USB details (every one of the eight bauds, every probe);
//   - live ports: an MT-SICS scale streaming ten weights a second at 9600 behind an FTDI chip.
// Each port is a pseudo-terminal with a simulated scale on its far end. The figures are set
// beside the sum of the per-port budgets: a quiet port costs 0.7 s per setting plus 0.5 s per
// distinct probe command; a streaming scale ends its listen after three weights.
//
//   scale_discovery_bench [port counts…]        (default: 1 4 16)
//   scale_discovery_bench --live-only | --silent-only [port counts…]

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scale/baud_scale.hpp"
#include "scale/connection_support.hpp"
#include "scale/service/service.hpp"

namespace {

using namespace std::chrono_literals;
using namespace vost::scale;
using vost::scale::testing::BaudScale;
using vost::scale::testing::ListingFactory;
using vost::scale::testing::ScaleBehaviour;
using vost::scale::testing::TempDir;

constexpr auto kLineEvery = 100ms;

class NullSink final : public EventSink {
  public:
    void weight(const std::string&, const Weight&) override {}
    void connection(const std::string&, const ConnectionStatus&) override {}
    void diagnostic(const std::string&, const DiagnosticEntry&) override {}
    void discovery(const DiscoveryProgress&) override { ++steps; }
    std::size_t steps = 0;
};

// Discovery runs on the calling thread: its CPU, without the simulated scales' threads.
double cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::size_t distinct_probes(const ProtocolRegistry& registry) {
    std::set<Bytes> probes;
    for (const auto& protocol : registry)
        if (protocol->id() != "hid-pos")
            if (auto probe = protocol->discovery_probe())
                probes.insert(*probe);
    return probes.size();
}

struct Run {
    double seconds = 0;
    double cpu = 0;
    bool all_found = true;
    std::size_t steps = 0;
};

Run measure(bool live, std::size_t count, std::shared_ptr<const ProtocolRegistry> registry) {
    std::vector<std::unique_ptr<BaudScale>> scales;
    std::vector<vost::device::SerialPortInfo> ports;
    for (std::size_t i = 0; i < count; ++i) {
        ScaleBehaviour behaviour{.baud = B9600};
        if (live) {
            behaviour.line = "S S     12.345 g\r\n";
            behaviour.every = kLineEvery;
        }
        scales.push_back(std::make_unique<BaudScale>(behaviour));
        ports.push_back(live ? vost::scale::testing::usb_port(scales.back()->port(), 0x0403, 0x6001)
                             : vost::device::SerialPortInfo{scales.back()->port(),
                                                            vost::device::UnknownPortKind{}});
    }
    auto factory = std::make_shared<ListingFactory>();
    factory->set_ports(ports);
    auto sink = std::make_shared<NullSink>();
    TempDir dir;
    auto service = ScaleService::open(dir.path(), registry, factory, sink);

    Run run;
    const double cpu_before = cpu_seconds();
    const auto started = std::chrono::steady_clock::now();
    auto found = service->discover();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.cpu = cpu_seconds() - cpu_before;
    run.steps = sink->steps;
    if (!found || found->size() != count)
        run.all_found = false;
    else
        for (const auto& candidate : *found)
            run.all_found =
                run.all_found && (live ? candidate.confidence == 100 : candidate.confidence == 0);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    bool silent = true;
    bool live = true;
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--live-only")
            silent = false;
        else if (a == "--silent-only")
            live = false;
        else
            counts.push_back(static_cast<std::size_t>(std::strtoul(a.c_str(), nullptr, 10)));
    }
    if (counts.empty())
        counts = {1, 4, 16};

    auto registry = std::make_shared<const ProtocolRegistry>(ProtocolRegistry::builtin());
    const std::size_t probes = distinct_probes(*registry);
    const std::size_t bauds = default_bauds().size();
    const DiscoveryTimings timings;
    const double quiet_setting =
        std::chrono::duration<double>(timings.listen_window).count() +
        static_cast<double>(probes) * std::chrono::duration<double>(timings.probe_window).count();
    const double quiet_port = static_cast<double>(bauds) * quiet_setting;
    const double live_port = 3 * std::chrono::duration<double>(kLineEvery).count();

    std::printf("discovery: %zu bauds per silent port, %zu distinct probe commands\n", bauds,
                probes);
    std::printf(
        "budget: silent port %.1f s (%zu x (0.7 + %zu x 0.5)); live port %.1f s "
        "(three weights at %lld ms)\n",
        quiet_port, bauds, probes, live_port, static_cast<long long>(kLineEvery.count()));
    std::printf("%-7s %5s %11s %11s %8s %8s %6s %s\n", "ports", "count", "measured s", "budget s",
                "ratio", "cpu s", "steps", "result");
    for (bool is_live : {false, true}) {
        if ((is_live && !live) || (!is_live && !silent))
            continue;
        for (auto count : counts) {
            const Run run = measure(is_live, count, registry);
            const double budget = static_cast<double>(count) * (is_live ? live_port : quiet_port);
            std::printf("%-7s %5zu %11.2f %11.2f %8.3f %8.3f %6zu %s\n",
                        is_live ? "live" : "silent", count, run.seconds, budget,
                        run.seconds / budget, run.cpu, run.steps,
                        run.all_found ? "as expected" : "UNEXPECTED CANDIDATES");
            std::fflush(stdout);
        }
    }
    return 0;
}
