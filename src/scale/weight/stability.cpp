/*
 * Judges whether a weight has settled by comparing the spread of the latest readings with a
 * tolerance, and converts that configuration to and from JSON. The detector keeps its window
 * between calls, so readings must be pushed in the order they arrive.
 */
#include "scale/weight/stability.hpp"

#include <algorithm>

#include "scale/json_read.hpp"

namespace vost::scale {

std::expected<StabilityConfig, std::string> StabilityConfig::from_json(
    const nlohmann::ordered_json& value) {
    if (auto ok = json::expect_object(value, "StabilityConfig", ""); !ok)
        return std::unexpected(ok.error());
    auto samples_field = json::required(value, "samples", "");
    if (!samples_field)
        return std::unexpected(samples_field.error());
    auto samples = json::read_integer<std::uint64_t>(**samples_field, "samples");
    if (!samples)
        return std::unexpected(samples.error());
    auto tolerance_field = json::required(value, "toleranceUg", "");
    if (!tolerance_field)
        return std::unexpected(tolerance_field.error());
    auto tolerance = json::read_integer<std::int64_t>(**tolerance_field, "toleranceUg");
    if (!tolerance)
        return std::unexpected(tolerance.error());
    return StabilityConfig{*samples, *tolerance};
}

void to_json(nlohmann::ordered_json& j, const StabilityConfig& config) {
    j = nlohmann::ordered_json{{"samples", config.samples}, {"toleranceUg", config.tolerance_ug}};
}

// A window of 0 is raised to 1, so push() always has a value to compare. With one sample the
// spread is 0, and any tolerance of 0 or more counts as stable.
StabilityDetector::StabilityDetector(std::uint64_t samples, std::int64_t tolerance_ug)
    : window_(std::max<std::uint64_t>(samples, 1)), tolerance_ug_(tolerance_ug) {}

// Returns false until the window is full, then drops the oldest reading for each new one. With 3
// samples and tolerance 5, pushing 100, 103, 104 ends in true (spread 4); a following 110 leaves
// 103, 104, 110 and gives false (spread 7).
bool StabilityDetector::push(std::int64_t micrograms) {
    if (values_.size() >= window_)
        values_.pop_front();
    values_.push_back(micrograms);
    if (values_.size() < window_)
        return false;
    auto [low, high] = std::minmax_element(values_.begin(), values_.end());
    // The spread of two 64-bit values can exceed 64 bits.
    return static_cast<__int128>(*high) - *low <= tolerance_ug_;
}

}  // namespace vost::scale
