// Each built-in line protocol end to end: a simulated balance on a pseudo-terminal, the serial
// transport, the protocol's framing and parser, down to the Weights a connection would send.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "scale/protocol/registry.hpp"
#include "scale/transport/serial.hpp"
#include "simulated_scale.hpp"

namespace vost::scale {
namespace {

using namespace std::chrono_literals;
using testing::SimulatedScale;
using U = WeightUnit;

// What one connection gets out of the line until `count` weights came or the time is up.
std::vector<Weight> read_weights(ScaleTransport& transport, FrameBuffer& frames,
                                 const ScaleProtocol& protocol, std::size_t count,
                                 std::chrono::milliseconds timeout = 2000ms) {
    // The result can hold more than count weights, because the frames of one read are all handled
    // before the loop looks at the count again.
    std::vector<Weight> weights;
    std::array<std::uint8_t, 64> buffer{};  // small, so that frames span reads
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The deadline is looked at between reads, so a call can overrun it by about one read.
    while (weights.size() < count && std::chrono::steady_clock::now() < deadline) {
        auto n = transport.read(buffer, 100ms);
        // ADD_FAILURE notes the error and goes on, as the ASSERT macros cannot be used in a
        // function that returns a value. The weights read so far are still returned.
        if (!n) {
            ADD_FAILURE() << n.error().display();
            break;
        }
        // The frame buffer belongs to the caller, so half a frame left at the end of one call is
        // completed in the next.
        for (const auto& frame : frames.push({buffer.data(), *n})) {
            auto outcome = protocol.parse_frame(frame, now_rfc3339());
            // Ignored replies and noise are dropped here and do not count towards count.
            if (auto* reading = std::get_if<Reading>(&outcome))
                weights.push_back(reading->weight);
        }
    }
    return weights;
}

// The time stamp is left out because it depends on the clock; expect_weights checks its form
// instead.
struct Expected {
    std::int64_t micrograms;
    WeightUnit unit;
    bool stable;
    WeightStatus status;
    std::string raw;
};

void expect_weights(const std::vector<Weight>& got, const std::vector<Expected>& expected,
                    const std::string& what) {
    // The sizes must match before the loop indexes both vectors with one i. A fatal failure leaves
    // just this function, and the calling test carries on.
    ASSERT_EQ(got.size(), expected.size()) << what;
    // Compiled once and kept for later calls. It takes UTC times ending in Z, with or without a
    // fraction of a second.
    static const std::regex rfc3339(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z)");
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(what + " #" + std::to_string(i));
        EXPECT_EQ(got[i].micrograms, expected[i].micrograms);
        EXPECT_EQ(got[i].unit, expected[i].unit);
        EXPECT_EQ(got[i].stable, expected[i].stable);
        EXPECT_EQ(got[i].status, expected[i].status);
        EXPECT_EQ(got[i].raw, expected[i].raw);
        EXPECT_TRUE(std::regex_match(got[i].at, rfc3339)) << got[i].at;
    }
}

struct ScaleCase {
    std::string id;
    std::string probe_reply;
    Expected probed;
    std::string tare_reply;  // carries no weight
    // Continuous output in the pieces the line delivers them, noise included.
    std::vector<std::string> stream;
    // Can be shorter than the number of lines in stream: noise and error lines such as ViBRA's E
    // status yield no weight.
    std::vector<Expected> streamed;
};

const auto kOk = WeightStatus::Ok;

std::vector<ScaleCase> cases() {
    // The pieces break inside numbers and even inside a line end. For mt-sics, "S D      1" and
    // "2.3 g" must join to 12.3 g = 12'300'000 micrograms, and the CR and LF around "S +" arrive
    // apart but still end one line. raw is the text the parser keeps: ohaus and precisa lose their
    // leading blanks, while vibra keeps the trailing ones.
    return {
        {"mt-sics",
         "S S      12.345 g\r\n",
         {12'345'000, U::Gram, true, kOk, "S S      12.345 g"},
         "T S       3.000 g\r\n",
         {"S D      1", "2.3 g\r\n\x06\r\nS +\r", "\nS S   1.5 kg\r\n"},
         {{12'300'000, U::Gram, false, kOk, "S D      12.3 g"},
          {0, U::Gram, false, WeightStatus::Overload, "S +"},
          {1'500'000'000, U::Kilogram, true, kOk, "S S   1.5 kg"}}},
        {"radwag",
         "SI    +12.345 g  \r\n",
         {12'345'000, U::Gram, true, kOk, "SI    +12.345 g"},
         "T_A\r\n",
         {"SU ?   -0.0", "50 g\r\n??\r\n", "S ^  +99.999 g\r\nS     1.25 ct\r\n"},
         {{-50'000, U::Gram, false, kOk, "SU ?   -0.050 g"},
          {0, U::Gram, false, WeightStatus::Overload, "S ^  +99.999 g"},
          {250'000, U::Carat, true, kOk, "S     1.25 ct"}}},
        {"and",
         "ST,+00012.345 g\r\n",
         {12'345'000, U::Gram, true, kOk, "ST,+00012.345 g"},
         "\x06\r\n",
         {"US,-00001.2", "00 g\r\nOL,+9999999 g\r\n", "junk\r\nQT,+00001.250 ct\r\n"},
         {{-1'200'000, U::Gram, false, kOk, "US,-00001.200 g"},
          {0, U::Gram, false, WeightStatus::Overload, "OL,+9999999 g"},
          {250'000, U::Carat, true, kOk, "QT,+00001.250 ct"}}},
        {"vibra",
         "+  12.345 G S\r\n",
         {12'345'000, U::Gram, true, kOk, "+  12.345 G S"},
         "A00\r\n",
         {"-   0.0", "50 G U\r\n+  12.345 G E\r\n", "+   1.2500CT  \r\n"},
         {{-50'000, U::Gram, false, kOk, "-   0.050 G U"},
          {250'000, U::Carat, false, kOk, "+   1.2500CT  "}}},
        {"ohaus",
         "     12.345 g      N\r\n",
         {12'345'000, U::Gram, true, kOk, "12.345 g      N"},
         "OK!\r\n",
         {"     -0.0", "50 g     ?\r\nES\r\n", "       1.25 ct      \r\n"},
         {{-50'000, U::Gram, false, kOk, "-0.050 g     ?"},
          {250'000, U::Carat, true, kOk, "1.25 ct"}}},
        {"precisa",
         "   +   12.345 g\r\n",
         {12'345'000, U::Gram, true, kOk, "+   12.345 g"},
         "\r\n",
         {"   -    0.0", "50\r\n####\r\n", "   +     1.25 ct\r\n"},
         {{-50'000, U::Gram, false, kOk, "-    0.050"},
          {250'000, U::Carat, true, kOk, "+     1.25 ct"}}},
    };
}

TEST(LineProtocolsOnASerialLine, ProbeTareAndContinuousOutput) {
    const auto registry = ProtocolRegistry::builtin();
    const SystemTransportFactory factory;
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.id);
        const auto protocol = registry.get(c.id);
        ASSERT_TRUE(protocol);
        // Both commands are optional in the interface and are dereferenced unchecked, so a
        // protocol can join this table only if it has a probe and a tare command.
        const auto probe_bytes = *protocol->probe_command();
        const auto tare_bytes = *protocol->tare_command();
        const std::string probe(probe_bytes.begin(), probe_bytes.end());
        const std::string tare(tare_bytes.begin(), tare_bytes.end());
        // The balance answers by exact command text: a probe that differs by one byte would find
        // no entry in this table.
        SimulatedScale scale({{probe, c.probe_reply}, {tare, c.tare_reply}});

        auto transport = factory.open_serial(scale.port(), {9600, 8, Parity::None, 1});
        ASSERT_TRUE(transport.has_value()) << transport.error().display();
        // One buffer serves the probe, the tare reply and the stream, as on a real connection, so
        // leftovers of one phase reach the next.
        FrameBuffer frames(protocol->framing());

        ASSERT_TRUE((*transport)->write(probe_bytes).has_value());
        expect_weights(read_weights(**transport, frames, *protocol, 1), {c.probed}, "probe");

        // The reply to the tare is not read here. It waits on the line and passes through the
        // parser in front of the stream, where it must not turn into a weight.
        ASSERT_TRUE((*transport)->write(tare_bytes).has_value());
        EXPECT_EQ(scale.commands(2, 2000ms), (std::vector<std::string>{probe, tare}));
        // The acknowledgement is read and dropped before the streamed weights.
        for (const auto& piece : c.stream) {
            // All pieces are sent before reading begins, so they wait in the terminal and may
            // reach the reader joined together; the 64-byte buffer then cuts them at other places.
            scale.send(piece);
            std::this_thread::sleep_for(5ms);
        }
        expect_weights(read_weights(**transport, frames, *protocol, c.streamed.size()), c.streamed,
                       "stream");
        // Nothing more than the expected weights came.
        EXPECT_TRUE(read_weights(**transport, frames, *protocol, 1, 200ms).empty());
    }
}

}  // namespace
}  // namespace vost::scale
