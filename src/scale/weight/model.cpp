/*
 * Converts what scales report into whole micrograms and defines the text and JSON forms of units,
 * statuses and readings. One table supplies unit names and ratios for parsing, output and
 * conversion alike. Conversion stays in integers throughout, using 128 bits between steps, so no
 * floating-point error enters a weight. The clock function at the end renders reception times as
 * text.
 */
#include "scale/weight/model.hpp"

#include <fmt/format.h>
#include <time.h>

#include <array>
#include <chrono>
#include <limits>

namespace vost::scale {
namespace {

struct UnitEntry {
    WeightUnit::Value unit;
    std::string_view name;
    UnitRatio ratio;
};

// Rows must follow the order of WeightUnit::Value, because json_name() and micrograms_ratio() use
// the enum value as an index; a misplaced row would silently give another unit's name and ratio.
// Units that are not whole micrograms need the denominator: an ounce is 28349523125 / 1000 =
// 28349523.125 µg.
constexpr std::array<UnitEntry, 8> kUnits = {{
    {WeightUnit::Gram, "g", {1000000, 1}},
    {WeightUnit::Kilogram, "kg", {1000000000, 1}},
    {WeightUnit::Milligram, "mg", {1000, 1}},
    {WeightUnit::Carat, "ct", {200000, 1}},
    {WeightUnit::Ounce, "oz", {28349523125, 1000}},
    {WeightUnit::TroyOunce, "ozt", {311034768, 10}},
    {WeightUnit::Pennyweight, "dwt", {155517384, 100}},
    {WeightUnit::Pound, "lb", {453592370, 1}},
}};

// Written out because std::isspace depends on the locale and is undefined for negative char
// values.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::optional<WeightUnit> WeightUnit::parse(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    // The longest accepted names, such as "ozt" and "lbs", have three letters, so longer text is
    // refused before it is copied. " KG " is trimmed to two letters and passes.
    if (text.size() > 3)
        return std::nullopt;
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // Tested apart from the table, which from_json() also searches; a row for it would make the
    // strict form accept it too.
    if (lower == "lbs")
        return WeightUnit::Pound;
    for (const auto& e : kUnits)
        if (e.name == lower)
            return WeightUnit(e.unit);
    return std::nullopt;
}

std::expected<WeightUnit, std::string> WeightUnit::from_json(const nlohmann::ordered_json& value) {
    // type_name() calls every kind of number "number", so floating-point values are named
    // separately. The check must also come before get_ref, which throws on a value that is not a
    // string.
    if (!value.is_string())
        return std::unexpected(
            fmt::format("invalid type: {}, expected a unit name",
                        value.is_number_float() ? "floating point" : value.type_name()));
    const auto& text = value.get_ref<const std::string&>();
    for (const auto& e : kUnits)
        if (e.name == text)
            return WeightUnit(e.unit);
    return std::unexpected(fmt::format(
        "unknown variant `{}`, expected one of `g`, `kg`, `mg`, `ct`, `oz`, `ozt`, `dwt`, `lb`",
        text));
}

std::string_view WeightUnit::json_name() const {
    return kUnits[value_].name;
}
UnitRatio WeightUnit::micrograms_ratio() const {
    return kUnits[value_].ratio;
}

void to_json(nlohmann::ordered_json& j, WeightUnit unit) {
    j = unit.json_name();
}

std::string_view to_string(WeightStatus status) {
    switch (status) {
        case WeightStatus::Ok:
            return "ok";
        case WeightStatus::Overload:
            return "overload";
        case WeightStatus::Underload:
            return "underload";
    }
    return "ok";
}

void to_json(nlohmann::ordered_json& j, WeightStatus status) {
    j = to_string(status);
}

Weight Weight::from_decimal(std::int64_t mantissa, std::uint8_t decimals, WeightUnit unit,
                            bool stable, WeightStatus status, std::string raw, std::string at) {
    using i128 = __int128;
    const UnitRatio ratio = unit.micrograms_ratio();
    // Widened before multiplying, since a 64-bit product could overflow. The largest numerator in
    // the table is below 2^35, so the product stays below 2^98.
    const i128 numerator = static_cast<i128>(mantissa) * ratio.numerator;

    // 10^decimals × denominator; past the 128-bit range it dwarfs any numerator, so the
    // rounded quotient is 0.
    constexpr i128 kMax = ~static_cast<i128>(0) ^ (static_cast<i128>(1) << 127);
    i128 denominator = ratio.denominator;
    bool huge = false;
    for (unsigned i = 0; i < decimals; ++i) {
        // Tested before multiplying because signed overflow is undefined. For grams, 38 decimals
        // still fit and the 39th sets huge.
        if (denominator > kMax / 10) {
            huge = true;
            break;
        }
        denominator *= 10;
    }

    std::int64_t micrograms = 0;
    if (!huge) {
        const i128 half = denominator / 2;
        // Division truncates toward zero, so half the denominator is added with the numerator's
        // sign. For 0.0005 mg, mantissa 5 and 4 decimals give (5000 + 5000) / 10000 = 1; mantissa
        // -5 gives -1.
        const i128 quotient = (numerator >= 0 ? numerator + half : numerator - half) / denominator;
        // Clamped before the cast, which would otherwise drop the high bits: 10^10 kg is 10^19 µg,
        // above the 64-bit maximum of about 9.22 × 10^18.
        if (quotient > std::numeric_limits<std::int64_t>::max())
            micrograms = std::numeric_limits<std::int64_t>::max();
        else if (quotient < std::numeric_limits<std::int64_t>::min())
            micrograms = std::numeric_limits<std::int64_t>::min();
        else
            micrograms = static_cast<std::int64_t>(quotient);
    }
    return Weight{micrograms, decimals, unit, stable, status, std::move(raw), std::move(at)};
}

Weight Weight::out_of_range(WeightStatus status, WeightUnit unit, std::string raw, std::string at) {
    // The zero is a placeholder, so readers must look at status before using the number. It is
    // also marked not stable.
    return Weight{0, 0, unit, false, status, std::move(raw), std::move(at)};
}

void to_json(nlohmann::ordered_json& j, const Weight& weight) {
    j = nlohmann::ordered_json{{"micrograms", weight.micrograms},
                               {"decimals", weight.decimals},
                               {"unit", weight.unit},
                               {"stable", weight.stable},
                               {"status", weight.status},
                               {"raw", weight.raw},
                               {"at", weight.at}};
}

std::string now_rfc3339() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // floor rounds down even for times before 1970, which keeps the remainder between 0 and
    // 999999999 ns.
    const auto seconds = floor<std::chrono::seconds>(now);
    const auto nanos = duration_cast<nanoseconds>(now - seconds).count();
    const time_t t = system_clock::to_time_t(seconds);
    tm utc{};
    // Fills the local tm, whereas gmtime shares a static buffer between threads.
    if (!gmtime_r(&t, &utc))
        return {};
    std::string text =
        fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", utc.tm_year + 1900, utc.tm_mon + 1,
                    utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    if (nanos != 0) {
        std::string fraction = fmt::format("{:09}", nanos);
        // The non-zero check guarantees a digit other than 0, so the loop stops before the string
        // is empty. 5 ms becomes "005000000", then "005"; the leading zeros must stay.
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text + "Z";
}

}  // namespace vost::scale
