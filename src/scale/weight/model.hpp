#pragma once
// A weight reading as exact micrograms, the units scales report, and the range status.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vost::scale {

// Micrograms per unit as an exact fraction.
struct UnitRatio {
    std::int64_t numerator;
    std::int64_t denominator;
};

class WeightUnit {
  public:
    enum Value : std::uint8_t {
        Gram,
        Kilogram,
        Milligram,
        Carat,
        Ounce,
        TroyOunce,
        Pennyweight,
        Pound
    };

    constexpr WeightUnit(Value value = Gram) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // Lenient form for protocol parsers: trimmed, ASCII case ignored, "lbs" is pound.
    static std::optional<WeightUnit> parse(std::string_view text);
    // Strict form for JSON: exactly one of the eight lower-case names.
    static std::expected<WeightUnit, std::string> from_json(const nlohmann::ordered_json& value);

    std::string_view json_name() const;
    UnitRatio micrograms_ratio() const;

  private:
    Value value_;
};

void to_json(nlohmann::ordered_json& j, WeightUnit unit);

enum class WeightStatus : std::uint8_t { Ok, Overload, Underload };

std::string_view to_string(WeightStatus status);
void to_json(nlohmann::ordered_json& j, WeightStatus status);

struct Weight {
    std::int64_t micrograms = 0;  // 0 for an out-of-range reading
    std::uint8_t decimals = 0;    // places the scale sent
    WeightUnit unit = WeightUnit::Gram;
    bool stable = false;
    WeightStatus status = WeightStatus::Ok;
    std::string raw;  // the frame as the protocol renders it
    std::string at;   // RFC 3339 reception time; empty while probing

    // Exact conversion of mantissa × 10^-decimals units: rounded half away from zero and
    // saturated to the 64-bit range.
    static Weight from_decimal(std::int64_t mantissa, std::uint8_t decimals, WeightUnit unit,
                               bool stable, WeightStatus status, std::string raw, std::string at);
    static Weight out_of_range(WeightStatus status, WeightUnit unit, std::string raw,
                               std::string at);

    bool operator==(const Weight&) const = default;
};

// {"micrograms", "decimals", "unit", "stable", "status", "raw", "at"}
void to_json(nlohmann::ordered_json& j, const Weight& weight);

// Current UTC time, e.g. "2026-03-01T09:15:02.25Z" (fraction only when non-zero); empty on failure.
std::string now_rfc3339();

}  // namespace vost::scale
