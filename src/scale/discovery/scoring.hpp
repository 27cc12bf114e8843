#pragma once
// How sure discovery is that a scale answered: points for a known chip maker, a protocol that
// recognised its frames, a well-formed weight with a unit, repeated and stable readings.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "scale/discovery/candidate.hpp"

namespace vost::scale {

struct Score {
    std::uint8_t confidence = 0;  // capped at 100; at most 60 without a valid weight format
    std::vector<Evidence> evidence;
    bool operator==(const Score&) const = default;
};

Score score(std::optional<std::string_view> vendor, std::optional<std::string_view> protocol_id,
            std::uint32_t frames, bool valid_format, bool unit, bool stable);

}  // namespace vost::scale
