/*
 * Turns what discovery learned about a device into a confidence and the list of reasons behind it.
 * Vendor and protocol count on their own, while unit, repetition and stability count only inside a
 * valid weight format. Points are summed first and capped at the end, and the evidence keeps the
 * order of the checks.
 */
#include "scale/discovery/scoring.hpp"

#include <algorithm>
#include <string>

namespace vost::scale {

Score score(std::optional<std::string_view> vendor, std::optional<std::string_view> protocol_id,
            std::uint32_t frames, bool valid_format, bool unit, bool stable) {
    unsigned points = 0;
    Score out;
    if (vendor) {
        out.evidence.emplace_back(std::in_place_type<evidence::KnownVendor>, std::string(*vendor));
        points += 30;
    }
    if (protocol_id) {
        out.evidence.emplace_back(std::in_place_type<evidence::KnownProtocol>,
                                  std::string(*protocol_id));
        points += 30;
    }
    if (frames == 0)
        out.evidence.emplace_back(std::in_place_type<evidence::NoData>);
    // Frames that merely matched a pattern say little: only well-formed weights earn the rest.
    if (valid_format) {
        out.evidence.emplace_back(std::in_place_type<evidence::ValidWeightFormat>);
        if (unit) {
            out.evidence.emplace_back(std::in_place_type<evidence::Unit>);
            points += 30;
        } else {
            points += 20;
        }
        if (frames > 2) {
            out.evidence.emplace_back(std::in_place_type<evidence::RepeatedReadings>, frames);
            points += 10;
        }
        if (stable) {
            out.evidence.emplace_back(std::in_place_type<evidence::StableReading>);
            points += 10;
        }
    }
    // With everything present the sum is 30 + 30 + 30 + 10 + 10 = 110, reported as 100; a known
    // vendor alone gives 30.
    out.confidence = static_cast<std::uint8_t>(std::min(points, 100u));
    return out;
}

}  // namespace vost::scale
