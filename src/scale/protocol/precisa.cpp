/*
 * Reads a line of fixed leading columns into a weight and scores it for discovery. A printed unit
 * does two jobs: it selects the unit and marks the weight as stable; without one, the object's
 * default unit applies and the weight counts as moving. parse also reports whether a sign and a
 * unit were printed, which parse_frame drops and detect uses.
 */
#include "scale/protocol/precisa.hpp"

#include "scale/protocol/generic_ascii.hpp"
#include "scale/protocol/line_text.hpp"
#include "scale/protocol/regex.hpp"

namespace vost::scale {
namespace {

constexpr std::string_view kLayout =
    R"(^   (?P<sign>[+\- ])(?P<num> *\d+(?:\.\d+)?)(?: (?P<unit>[A-Za-z]{1,3}))? *$)";

struct LayoutGroups {
    Regex regex;
    std::size_t sign, num, unit;
};

const LayoutGroups& layout() {
    static const LayoutGroups groups = [] {
        Regex regex = Regex::compile_builtin(kLayout);
        auto index = [&](std::string_view name) { return *regex.group_index(name); };
        return LayoutGroups{regex, index("sign"), index("num"), index("unit")};
    }();
    return groups;
}

struct Parsed {
    ParseOutcome outcome;
    bool signed_value = false;  // the sign column held "+" or "-"
    bool has_unit = false;
};

Parsed parse(std::span<const std::uint8_t> frame, std::string_view at, WeightUnit default_unit) {
    if (!line_text::is_plain_ascii(frame, true))
        return {NotAFrame{}};
    const std::string_view text = line_text::strip_line_end(frame_text(frame));
    const auto& groups = layout();
    const auto match = groups.regex.search(text);
    if (!match)
        return {NotAFrame{}};
    const std::string_view sign = match->group(groups.sign).value_or(" ");
    // The sign and the number are separate columns that may have blanks between them; trimming
    // both and joining them gives "-12.345" from "-" and "   12.345". A blank sign adds nothing.
    const auto value =
        parse_decimal(std::string(trim_whitespace(sign)) +
                      std::string(trim_whitespace(match->group(groups.num).value_or(""))));
    if (!value)
        return {NotAFrame{}};
    // The balance names the unit only once the weight has settled.
    const auto unit_text = match->group(groups.unit);
    WeightUnit unit = default_unit;
    if (unit_text) {
        const auto named = WeightUnit::parse(*unit_text);
        // An unknown unit name rejects the line; falling back to the default would give the number
        // a wrong unit.
        if (!named)
            return {NotAFrame{}};
        unit = *named;
    }
    return {Reading{Weight::from_decimal(value->mantissa, value->decimals, unit,
                                         unit_text.has_value(), WeightStatus::Ok,
                                         std::string(trim_whitespace(text)), std::string(at)),
                    true},
            sign != " ", unit_text.has_value()};
}

}  // namespace

ParseOutcome Precisa::parse_frame(std::span<const std::uint8_t> frame, std::string_view at) const {
    return parse(frame, at, default_unit_).outcome;
}

DetectResult Precisa::detect(std::span<const std::uint8_t> frame) const {
    auto parsed = parse(frame, "", default_unit_);
    const auto* reading = std::get_if<Reading>(&parsed.outcome);
    if (!reading)
        return {};
    // Only a printed "+" or "-" makes the line characteristic; with a blank sign column it still
    // counts as a valid weight, but not as recognized.
    return {reading->weight, parsed.signed_value, true, parsed.has_unit};
}

}  // namespace vost::scale
