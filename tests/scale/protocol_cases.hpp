#pragma once
// Helpers for the protocol fixture tables: expected outcomes, readable failure output, and a
// byte stream cut by a protocol's own framing as a connection cuts it.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scale/protocol/framing.hpp"
#include "scale/protocol/protocol.hpp"

namespace vost::scale {

inline void PrintTo(const Reading& r, std::ostream* os) {
    const auto& w = r.weight;
    *os << "Reading{" << w.micrograms << " ug, " << int(w.decimals) << " dp, " << w.unit.json_name()
        << ", " << (w.stable ? "stable" : "unstable") << ", " << to_string(w.status) << ", raw '"
        << w.raw << "', at '" << w.at << "', "
        << (r.stability_reported ? "reported" : "left to the detector") << "}";
}
inline void PrintTo(const Ignored&, std::ostream* os) {
    *os << "Ignored";
}
inline void PrintTo(const NotAFrame&, std::ostream* os) {
    *os << "NotAFrame";
}

namespace fixtures {

// Time stamp the tables pass to parse_frame.
inline constexpr std::string_view kAt = "T";

inline Reading reading(std::int64_t micrograms, std::uint8_t decimals, WeightUnit unit, bool stable,
                       std::string raw, bool reported = true) {
    return Reading{Weight{micrograms, decimals, unit, stable, WeightStatus::Ok, std::move(raw),
                          std::string(kAt)},
                   reported};
}
inline Reading overload(WeightUnit unit, std::string raw) {
    return Reading{
        Weight::out_of_range(WeightStatus::Overload, unit, std::move(raw), std::string(kAt)), true};
}
inline Reading underload(WeightUnit unit, std::string raw) {
    return Reading{
        Weight::out_of_range(WeightStatus::Underload, unit, std::move(raw), std::string(kAt)),
        true};
}

inline std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every frame of `stream`, cut as the protocol frames it, and what the protocol made of it.
inline std::vector<ParseOutcome> outcomes(const ScaleProtocol& protocol, std::string_view stream,
                                          std::string_view at = kAt) {
    FrameBuffer frames(protocol.framing());
    std::vector<ParseOutcome> out;
    for (const auto& frame : frames.push(bytes(stream)))
        out.push_back(protocol.parse_frame(frame, at));
    return out;
}

// A byte stream as the scale sends it, and the outcome of each frame in order.
struct StreamCase {
    std::string what;
    std::string stream;
    std::vector<ParseOutcome> expected;
};

// The flags `detect` sets for one frame (the weight is the parse_frame reading without time).
struct DetectCase {
    std::string frame;
    bool weight;
    bool recognized;
    bool valid_format;
    bool unit;
};

}  // namespace fixtures
}  // namespace vost::scale
