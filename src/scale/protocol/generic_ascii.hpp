#pragma once
// The generic text-line protocol for scales whose model is unknown, and the decimal reader every
// text protocol shares.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "scale/protocol/protocol.hpp"

namespace vost::scale {

struct Decimal {
    std::int64_t mantissa = 0;
    std::uint8_t decimals = 0;  // digits after the separator
    bool had_separator = false;
    bool operator==(const Decimal&) const = default;
};

// "+0012.500" → 12500 with 3 decimals; "-1,5" → −15 with 1. One optional sign, one "." or ","
// separator, at most 15 digits in all; anything else is nullopt.
std::optional<Decimal> parse_decimal(std::string_view text);

enum class LineStability : std::uint8_t { Stable, Unstable, Undetermined };

// One line as the generic parser understood it.
struct GenericLine {
    std::string raw;  // control bytes dropped, trimmed
    std::int64_t mantissa = 0;
    std::uint8_t decimals = 0;
    bool had_separator = false;
    bool unit_present = false;  // the line named a unit
    LineStability stability = LineStability::Undetermined;
    WeightStatus status = WeightStatus::Ok;
    WeightUnit unit = WeightUnit::Gram;
    bool operator==(const GenericLine&) const = default;
};

using GenericLineOutcome = std::variant<GenericLine, Ignored, NotAFrame>;

GenericLineOutcome parse_generic_line(std::span<const std::uint8_t> frame, WeightUnit default_unit);

class GenericAscii final : public ScaleProtocol {
  public:
    explicit GenericAscii(WeightUnit default_unit = WeightUnit::Gram)
        : default_unit_(default_unit) {}

    std::string_view id() const override { return "generic-ascii"; }
    std::string_view name() const override { return "Generic ASCII"; }
    Framing framing() const override { return Framing::line(); }
    ParseOutcome parse_frame(std::span<const std::uint8_t> frame,
                             std::string_view at) const override;
    DetectResult detect(std::span<const std::uint8_t> frame) const override;
    bool supports_tare() const override { return false; }
    std::optional<Bytes> tare_command() const override { return std::nullopt; }
    std::optional<Bytes> probe_command() const override { return std::nullopt; }

    WeightUnit default_unit() const { return default_unit_; }

  private:
    WeightUnit default_unit_;
};

}  // namespace vost::scale
