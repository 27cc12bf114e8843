#pragma once
// Per-scale stability setting and the sliding-window detector that applies it to protocols that
// do not report stability themselves.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <expected>
#include <string>

namespace vost::scale {

struct StabilityConfig {
    std::uint64_t samples = 5;         // window length in readings
    std::int64_t tolerance_ug = 2000;  // largest allowed spread; JSON "toleranceUg"

    // Both keys required. Repeated keys are caught when the text is parsed
    // (json::parse_strict), since a parsed value no longer shows them.
    static std::expected<StabilityConfig, std::string> from_json(
        const nlohmann::ordered_json& value);
    bool operator==(const StabilityConfig&) const = default;
};

void to_json(nlohmann::ordered_json& j, const StabilityConfig& config);

class StabilityDetector {
  public:
    StabilityDetector(std::uint64_t samples, std::int64_t tolerance_ug);
    explicit StabilityDetector(const StabilityConfig& config)
        : StabilityDetector(config.samples, config.tolerance_ug) {}

    // Adds a reading; stable once the window is full and its spread is within the tolerance.
    bool push(std::int64_t micrograms);

  private:
    std::uint64_t window_;
    std::int64_t tolerance_ug_;
    std::deque<std::int64_t> values_;
};

}  // namespace vost::scale
