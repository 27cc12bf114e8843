#pragma once
// Checks shared by the fuzz targets of the built-in protocols: arbitrary bytes, as one frame and
// as a stream cut by the protocol's own framing, never crash, never hang, and every reading is
// whole: sendable as JSON, out-of-range readings weigh nothing, and `detect` agrees with
// `parse_frame`.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

#include "scale/protocol/framing.hpp"
#include "scale/protocol/protocol.hpp"

namespace vost::scale::fuzzing {

// `text`: a line protocol, whose raw text may hold only printable ASCII and TAB.
inline void check_frame(const ScaleProtocol& protocol, std::span<const std::uint8_t> frame,
                        bool text) {
    const auto outcome = protocol.parse_frame(frame, "2026-01-01T00:00:00Z");
    const auto detected = protocol.detect(frame);
    const auto* reading = std::get_if<Reading>(&outcome);
    if (!reading) {
        if (detected.weight || detected.valid_format || detected.unit)
            std::abort();
        if (std::holds_alternative<NotAFrame>(outcome) && detected.recognized)
            std::abort();
        return;
    }
    const Weight& weight = reading->weight;
    if (weight.status != WeightStatus::Ok &&
        (weight.micrograms != 0 || weight.decimals != 0 || weight.stable))
        std::abort();
    if (weight.at != "2026-01-01T00:00:00Z")
        std::abort();
    if (text) {
        for (char c : weight.raw) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 0x80 || (b < 0x20 && b != '\t'))
                std::abort();
        }
    }
    if (!detected.weight || detected.weight->at != "")
        std::abort();
    Weight same = *detected.weight;
    same.at = weight.at;
    if (!(same == weight))
        std::abort();
    (void)nlohmann::ordered_json(weight).dump();
}

inline void check(const ScaleProtocol& protocol, const std::uint8_t* data, std::size_t size,
                  bool text) {
    const std::span<const std::uint8_t> bytes(data, size);
    check_frame(protocol, bytes, text);
    FrameBuffer frames(protocol.framing());
    for (const auto& frame : frames.push(bytes))
        check_frame(protocol, frame, text);
}

}  // namespace vost::scale::fuzzing
