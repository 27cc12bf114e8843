// Byte-to-reading latency of a scale on a pseudo-terminal, and the CPU a connection spends while
// its scale is silent. The reader thread does what a connection does: a blocking read with a
// 100 ms time-out, framing, parsing with a reception time stamp.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "scale/protocol/framing.hpp"
#include "scale/protocol/generic_ascii.hpp"
#include "scale/protocol/registry.hpp"
#include "scale/transport/serial.hpp"
#include "support/pty_pair.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vost::scale::FrameBuffer;
using vost::scale::Reading;
using vost::scale::ScaleProtocol;
using vost::scale::SerialTransport;

// The latency cases pass one line at a time between two threads. The benchmark thread stores the
// send time in Reader, writes the line to the pseudo-terminal and spins until the reader thread
// has parsed it, appended a latency and raised the count. No line is sent before the reading of
// the previous one has arrived, so a single send time is enough. The frame-and-parse cases do the
// same parsing on one thread without a terminal, and the silent case sets CPU time against wall
// time over reads that bring nothing.
struct Reader {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> sent_at_ns{0};
    std::atomic<std::uint64_t> readings{0};
    std::vector<double> latencies_us;  // written by the reader thread only
};

void run_reader(SerialTransport& transport, const ScaleProtocol& protocol, Reader& reader) {
    FrameBuffer frames(protocol.framing());
    std::array<std::uint8_t, 512> buffer{};
    while (!reader.stop.load(std::memory_order_relaxed)) {
        auto n = transport.read(buffer, 100ms);
        // A failed read and one without bytes are treated alike: the loop goes round and looks at
        // stop again. The 100 ms time-out therefore bounds how long a quiet reader takes to end.
        if (!n || *n == 0)
            continue;
        for (const auto& frame : frames.push({buffer.data(), *n})) {
            auto outcome = protocol.parse_frame(frame, vost::scale::now_rfc3339());
            if (!std::holds_alternative<Reading>(outcome))
                continue;
            // Taken after parsing, so the latency includes framing, the time stamp and the parser.
            // The division by 1000 treats the clock's ticks as nanoseconds: 45000 ticks become 45
            // us.
            const auto now = Clock::now().time_since_epoch().count();
            reader.latencies_us.push_back(
                static_cast<double>(now - reader.sent_at_ns.load(std::memory_order_acquire)) /
                1000.0);
            // The count is raised only after the push_back. Its release, paired with the acquire
            // in latency(), makes the new element visible there; raised earlier, the other thread
            // could read the vector while it is being changed.
            reader.readings.fetch_add(1, std::memory_order_release);
        }
    }
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The fraction is cut off, which picks an existing sample without interpolation. With 5000
    // values, p = 0.99 gives 0.99 * 4999 = 4949.01, so index 4949, and p = 1.0 gives the last one,
    // the maximum.
    auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

// The line must hold exactly one frame that parses as a reading: the wait below ends only when the
// count moves, and a second reading would be measured against the same send time.
void latency(benchmark::State& state, const ScaleProtocol& protocol, const char* line) {
    vost::testing::PtyPair scale;
    auto transport = SerialTransport::open(scale.slave_path(), {9600, 8, {}, 1});
    if (!transport) {
        state.SkipWithError(transport.error().display().c_str());
        return;
    }
    Reader reader;
    std::thread thread([&] { run_reader(*transport, protocol, reader); });
    for (auto _ : state) {
        // Read before sending. Taken afterwards, the count could already include this line and the
        // wait would not end.
        const auto before = reader.readings.load(std::memory_order_acquire);
        reader.sent_at_ns.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
        scale.send(line);
        while (reader.readings.load(std::memory_order_acquire) == before)
            std::this_thread::yield();
        // back() can be read without a lock because the reader appends nothing until the next line
        // is sent. The value goes from microseconds to the seconds that manual timing expects, and
        // the pause below stays out of the result.
        state.SetIterationTime(reader.latencies_us.back() / 1e6);
        // Scales send a few readings a second; let the reader block again between them.
        std::this_thread::sleep_for(200us);
    }
    reader.stop = true;
    // The vector has no lock of its own; joining first ensures that the reader is done with it
    // before the percentiles copy it.
    thread.join();
    state.counters["p50_us"] = percentile(reader.latencies_us, 0.50);
    state.counters["p99_us"] = percentile(reader.latencies_us, 0.99);
    state.counters["max_us"] = percentile(reader.latencies_us, 1.0);
}

void BM_ByteToReading_GenericAscii(benchmark::State& state) {
    static const vost::scale::GenericAscii protocol;
    latency(state, protocol, "ST,GS,+0012.345 g\r\n");
}
BENCHMARK(BM_ByteToReading_GenericAscii)
    ->UseManualTime()
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

void BM_ByteToReading_Defined(benchmark::State& state) {
    // Static, so the definition is read once even if the library calls this function again. In the
    // sample line the groups take ST, +12.500 and g, and ST equals stableValue.
    static const auto protocol = vost::scale::DefinedProtocol::from_json(
        R"j({"id":"lab","name":"Lab","parser":{"pattern":"^(?P<stable>ST|US),(?P<value>[+-]?[0-9.]+) *(?P<unit>[a-z]+)?$","stableValue":"ST"}})j");
    latency(state, *protocol, "ST,+12.500 g\r\n");
}
BENCHMARK(BM_ByteToReading_Defined)
    ->UseManualTime()
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);

// The work the connection thread does per chunk, without the pty: framing, time stamp, parsing.
void frame_and_parse(benchmark::State& state, const ScaleProtocol& protocol,
                     std::string_view line) {
    FrameBuffer frames(protocol.framing());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
    for (auto _ : state) {
        for (const auto& frame : frames.push({bytes, line.size()}))
            benchmark::DoNotOptimize(protocol.parse_frame(frame, vost::scale::now_rfc3339()));
    }
}

void BM_FrameAndParse_GenericAscii(benchmark::State& state) {
    static const vost::scale::GenericAscii protocol;
    frame_and_parse(state, protocol, "ST,GS,+0012.345 g\r\n");
}
BENCHMARK(BM_FrameAndParse_GenericAscii);

void BM_FrameAndParse_Defined(benchmark::State& state) {
    static const auto protocol = vost::scale::DefinedProtocol::from_json(
        R"j({"id":"lab","name":"Lab","parser":{"pattern":"^(?P<stable>ST|US),(?P<value>[+-]?[0-9.]+) *(?P<unit>[a-z]+)?$","stableValue":"ST"}})j");
    frame_and_parse(state, *protocol, "ST,+12.500 g\r\n");
}
BENCHMARK(BM_FrameAndParse_Defined);

// Covers the calling thread only. Time spent blocked in a read adds to the wall clock but not to
// this one.
double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A connection on a silent line: reads time out every 100 ms; the wait must cost no CPU.
void BM_SilentLineCpu(benchmark::State& state) {
    vost::testing::PtyPair scale;
    auto transport = SerialTransport::open(scale.slave_path(), {9600, 8, {}, 1});
    if (!transport) {
        state.SkipWithError(transport.error().display().c_str());
        return;
    }
    std::array<std::uint8_t, 512> buffer{};
    double cpu = 0;
    double wall = 0;
    int reads = 0;
    for (auto _ : state) {
        const double cpu_start = thread_cpu_seconds();
        const auto wall_start = Clock::now();
        // Twenty time-outs make about 2 s of wall time. If they used 2 ms of CPU, the counters
        // would show 0.1 percent and 100 us per read.
        for (int i = 0; i < 20; ++i, ++reads)
            benchmark::DoNotOptimize(transport->read(buffer, 100ms));
        cpu += thread_cpu_seconds() - cpu_start;
        wall += std::chrono::duration<double>(Clock::now() - wall_start).count();
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["cpu_us_per_read"] = 1e6 * cpu / reads;
}
// One iteration is enough, as it already averages over twenty reads; a fixed count also keeps the
// library from repeating the 2 s wait.
BENCHMARK(BM_SilentLineCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
