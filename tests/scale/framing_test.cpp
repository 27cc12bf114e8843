/*
 * Checks how FrameBuffer cuts a byte stream into frames, whatever pieces the bytes arrive in. Most
 * tests go through push(), which feeds one piece and returns the completed frames as strings,
 * while the buffer keeps the unfinished rest for the next piece. The last test covers the JSON
 * form of the framing settings with its exact error texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scale/protocol/framing.hpp"

namespace vost::scale {
namespace {

using Frames = std::vector<std::string>;

// The frames are copied into strings, so a result can be compared with literals and does not
// depend on the buffer afterwards.
Frames push(FrameBuffer& buffer, const std::string& bytes) {
    Frames out;
    for (const auto& frame :
         buffer.push({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}))
        out.emplace_back(frame.begin(), frame.end());
    return out;
}

// Each case is a sequence of pushes into one buffer, with the frames each push must give.
struct Step {
    std::string bytes;
    Frames frames;
};
struct Case {
    std::string name;
    Framing framing;
    std::vector<Step> steps;
    // Bytes left in the buffer after the last step, checked once per case and not after each push.
    std::size_t pending_after = 0;
};

// Longer than the 256 bytes that may stay pending, so it overflows wherever no frame is completed.
const std::string k300(300, 'x');
// Kept as separate strings because a hex escape takes in every hex digit that follows: written in
// one literal, the digits of 12.5 would become part of the escape.
const std::string kStx = "\x02";
const std::string kEtx = "\x03";

TEST(FrameBuffer, CutsFramesByEveryRule) {
    // For lines the limit applies to what is left after cutting: 300 bytes and their newline in
    // one push are delivered, but 300 bytes without one are dropped, together with the rest of
    // that line when it arrives. For STX and ETX an oversized payload is discarded even when it is
    // complete. With a fixed length of 6, 14 bytes give two frames and leave 2 pending.
    const std::vector<Case> cases = {
        {"CR LF gives one frame", Framing::line(), {{"12.5 g\r\n", {"12.5 g"}}}},
        {"CR and LF both end lines", Framing::line(), {{"A\rB\n", {"A", "B"}}}},
        {"empty lines are dropped", Framing::line(), {{"\r\n\n\rA\r\n\r\n", {"A"}}}},
        {"a line across pushes",
         Framing::line(),
         {{"S S  ", {}}, {" 1.0", {}}, {"0 g\r\nS D", {"S S   1.00 g"}}},
         3},
        {"overflow drops the pending bytes and the tail of that line",
         Framing::line(),
         {{k300, {}}, {"tail\r\n", {}}, {"next\r\n", {"next"}}}},
        {"the overflowed tail may end in the same push as the next line",
         Framing::line(),
         {{k300, {}}, {"tail\nnext\n", {"next"}}}},
        {"a long line cut whole in one push is delivered",
         Framing::line(),
         {{k300 + "\n", {k300}}}},
        {"exactly 256 pending bytes are kept", Framing::line(), {{std::string(256, 'y'), {}}}, 256},
        {"garbage before STX is dropped",
         Framing::stx_etx(),
         {{"junk" + kStx + "12.5" + kEtx + "more", {"12.5"}}}},
        {"STX ETX gives an empty frame", Framing::stx_etx(), {{kStx + kEtx, {""}}}},
        {"an oversized payload is discarded",
         Framing::stx_etx(),
         {{kStx + k300 + kEtx + kStx + "ok" + kEtx, {"ok"}}}},
        {"STX without ETX waits from the STX on",
         Framing::stx_etx(),
         {{"ab" + kStx + "1.5", {}}, {"0" + kEtx, {"1.50"}}}},
        {"a second STX inside a payload belongs to it",
         Framing::stx_etx(),
         {{kStx + "a" + kStx + "b" + kEtx, {"a" + kStx + "b"}}}},
        {"STX without ETX is dropped once more than 256 bytes wait",
         Framing::stx_etx(),
         {{kStx + k300, {}}, {kEtx + kStx + "z" + kEtx, {"z"}}}},
        {"fixed length 6", Framing::fixed_len(6), {{"ABCDEFGHIJKLMN", {"ABCDEF", "GHIJKL"}}}, 2},
        {"fixed length across pushes",
         Framing::fixed_len(6),
         {{"ABCD", {}}, {"EFGH", {"ABCDEF"}}},
         2},
        {"fixed length 0 is one byte", Framing::fixed_len(0), {{"abc", {"a", "b", "c"}}}},
    };
    for (const auto& c : cases) {
        // Every case starts with a fresh buffer, while the steps within it build on each other.
        FrameBuffer buffer(c.framing);
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(push(buffer, c.steps[i].bytes), c.steps[i].frames)
                << c.name << ", push " << i;
        EXPECT_EQ(buffer.pending(), c.pending_after) << c.name;
    }
}

TEST(FrameBuffer, OverflowFlagOnlyMattersForLines) {
    FrameBuffer fixed(Framing::fixed_len(1000));
    EXPECT_EQ(push(fixed, k300), Frames{});
    EXPECT_TRUE(fixed.overflowed());
    // The 300 bytes from before are gone, otherwise the frame would begin with x. The set flag
    // does not make the buffer skip any of the new bytes, as it would for a line.
    EXPECT_EQ(push(fixed, std::string(1000, 'q')), Frames{std::string(1000, 'q')});
}

// Captured stream of a balance that sends CR LF lines, cut at every possible point.
TEST(FrameBuffer, ChunkingDoesNotChangeTheFrames) {
    const std::string stream = "ST,+00012.345 g\r\nUS,+00012.346 g\r\n\r\nOL,+9999 g\r\n";
    const Frames whole = {"ST,+00012.345 g", "US,+00012.346 g", "OL,+9999 g"};
    // The sizes run from single bytes to the whole stream. Some of them split a CR from its LF,
    // which must not produce an empty frame.
    for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
        FrameBuffer buffer(Framing::line());
        Frames got;
        for (std::size_t i = 0; i < stream.size(); i += chunk)
            for (auto& f : push(buffer, stream.substr(i, chunk)))
                got.push_back(f);
        EXPECT_EQ(got, whole) << "chunk " << chunk;
    }
}

TEST(Framing, Json) {
    const std::pair<std::string_view, Framing> good[] = {
        {R"({"type":"line"})", Framing::line()},
        {R"({"type":"stxEtx"})", Framing::stx_etx()},
        {R"({"type":"fixedLen","len":6})", Framing::fixed_len(6)},
    };
    for (const auto& [text, framing] : good) {
        auto read = Framing::from_json(nlohmann::ordered_json::parse(text));
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(*read, framing);
        // Writing the value back must give the same JSON, so reading and writing cannot drift
        // apart.
        EXPECT_EQ(nlohmann::ordered_json(framing), nlohmann::ordered_json::parse(text));
    }
    // The messages are compared word for word, including the path of the faulty field. A missing
    // length, a negative one and a floating point number each have their own text, and an unknown
    // type lists the accepted names without a path.
    const std::pair<std::string_view, std::string_view> bad[] = {
        {R"({"type":"fixedLen"})", "missing field `len` at `framing`"},
        {R"({"type":"fixedLen","len":-6})",
         "invalid value: integer `-6`, expected u64 at `framing.len`"},
        {R"({"type":"fixedLen","len":1e30})",
         "invalid type: floating point, expected u64 at `framing.len`"},
        {R"({"type":"lines"})",
         "unknown variant `lines`, expected one of `line`, `stxEtx`, `fixedLen`"},
        {R"({})", "missing field `type` at `framing`"},
    };
    for (const auto& [text, message] : bad) {
        auto read = Framing::from_json(nlohmann::ordered_json::parse(text));
        ASSERT_FALSE(read.has_value()) << text;
        EXPECT_EQ(read.error(), message);
    }
}

}  // namespace
}  // namespace vost::scale
