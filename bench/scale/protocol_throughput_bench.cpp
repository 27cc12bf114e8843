// Parser throughput of every built-in protocol on one core: a frame as a connection receives it,
// cut by the protocol's framing and parsed with a reception time stamp. A 115200-baud line
// carries about 640 such frames a second.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "scale/protocol/framing.hpp"
#include "scale/protocol/registry.hpp"

namespace {

using vost::scale::FrameBuffer;
using vost::scale::ProtocolRegistry;
using vost::scale::Reading;

// Each case pushes one complete frame per iteration through a FrameBuffer that lives for the whole
// run, then parses whatever the buffer cuts off, so the rate covers both steps together. The
// registry is built on the first call and shared by the cases. Readings are counted along the way
// and compared with the iterations at the end, so a sample that does not parse is reported as an
// error instead of as a rate.
void frames_per_second(benchmark::State& state, std::string_view id, std::string_view frame) {
    static const auto registry = ProtocolRegistry::builtin();
    const auto protocol = registry.get(id);
    if (!protocol) {
        state.SkipWithError("no such protocol");
        return;
    }
    FrameBuffer frames(protocol->framing());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
    // Made once before the loop, so the rate leaves out the cost of producing a time stamp.
    const std::string at = vost::scale::now_rfc3339();
    std::size_t readings = 0;
    for (auto _ : state) {
        for (const auto& cut : frames.push({bytes, frame.size()})) {
            auto outcome = protocol->parse_frame(cut, at);
            readings += std::holds_alternative<Reading>(outcome) ? 1 : 0;
            benchmark::DoNotOptimize(outcome);
        }
    }
    if (static_cast<benchmark::IterationCount>(readings) != state.iterations())
        state.SkipWithError("a frame did not parse as a reading");
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(frames_per_second, mt_sics, "mt-sics", "S S      12.345 g\r\n");
BENCHMARK_CAPTURE(frames_per_second, radwag, "radwag", "SI ?  +12.345 g  \r\n");
BENCHMARK_CAPTURE(frames_per_second, and_format, "and", "ST,+00012.345 g\r\n");
BENCHMARK_CAPTURE(frames_per_second, vibra, "vibra", "+  12.345 G S\r\n");
BENCHMARK_CAPTURE(frames_per_second, ohaus, "ohaus", "     12.345 g      N\r\n");
BENCHMARK_CAPTURE(frames_per_second, precisa, "precisa", "   +   12.345 g\r\n");
// These are bytes, not a line of text, so the length of 6 is given outright and no terminating
// zero is searched for.
BENCHMARK_CAPTURE(frames_per_second, hid_pos, "hid-pos",
                  std::string_view("\x03\x04\x02\xFE\x39\x30", 6));
BENCHMARK_CAPTURE(frames_per_second, generic_ascii, "generic-ascii", "ST,GS,+0012.345 g\r\n");

}  // namespace

BENCHMARK_MAIN();
