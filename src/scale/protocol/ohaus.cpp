/*
 * Turns one printed line in a fixed column layout into a weight, and judges the same line for
 * discovery. Both public methods go through one parse function, which matches the layout
 * expression and then checks what the expression leaves open: column width, unit placement and
 * legend. A line that fails a check is NotAFrame. The compiled expression is the only shared
 * state; it is built on first use and then only read.
 */
#include "scale/protocol/ohaus.hpp"

#include <algorithm>
#include <array>

#include "scale/protocol/generic_ascii.hpp"
#include "scale/protocol/line_text.hpp"
#include "scale/protocol/regex.hpp"

namespace vost::scale {
namespace {

constexpr std::string_view kLayout =
    R"(^(?P<weight> *-?\d+(?:\.\d+)?) (?P<unit>.{5}) ?(?P<stab>[ ?])(?P<legend>.*)$)";

constexpr std::array<std::string_view, 10> kLegends = {"N",     "G",    "T",      "PT",  "NET",
                                                       "GROSS", "TARE", "WET WT", "WET", "WT"};

struct LayoutGroups {
    Regex regex;
    std::size_t weight, unit, stab, legend;
};

// The static is built once, on the first call, even when several threads arrive together. index()
// dereferences without a check, so each name asked for here must exist in kLayout.
const LayoutGroups& layout() {
    static const LayoutGroups groups = [] {
        Regex regex = Regex::compile_builtin(kLayout);
        auto index = [&](std::string_view name) { return *regex.group_index(name); };
        return LayoutGroups{regex, index("weight"), index("unit"), index("stab"), index("legend")};
    }();
    return groups;
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

ParseOutcome parse(std::span<const std::uint8_t> frame, std::string_view at) {
    if (!line_text::is_plain_ascii(frame, true))
        return NotAFrame{};
    const std::string_view text = line_text::strip_line_end(frame_text(frame));
    const auto& groups = layout();
    const auto match = groups.regex.search(text);
    if (!match)
        return NotAFrame{};

    const std::string_view weight = match->group(groups.weight).value_or("");
    // The group includes the leading blanks, so its size is the column width: "     12.345" is 5
    // blanks plus 6 characters, 11 in all, and passes, while a bare "12.345" has 6 and is refused.
    if (weight.size() != 11 && weight.size() != 12)
        return NotAFrame{};
    // The unit stands at one edge of its column, never in the middle.
    const std::string_view unit_field = match->group(groups.unit).value_or("");
    const std::string_view unit_text = trim_whitespace(unit_field);
    // "kg   " and "   kg" pass; " kg  " touches neither edge and fails.
    if (unit_text.empty() || !std::all_of(unit_text.begin(), unit_text.end(), is_letter) ||
        !(unit_field.starts_with(unit_text) || unit_field.ends_with(unit_text)))
        return NotAFrame{};
    const std::string_view legend = trim_whitespace(match->group(groups.legend).value_or(""));
    if (!legend.empty() && std::find(kLegends.begin(), kLegends.end(), legend) == kLegends.end())
        return NotAFrame{};

    const auto value = parse_decimal(weight);
    const auto unit = WeightUnit::parse(unit_text);
    if (!value || !unit)
        return NotAFrame{};
    const bool stable = match->group(groups.stab).value_or("?") == " ";
    return Reading{
        Weight::from_decimal(value->mantissa, value->decimals, *unit, stable, WeightStatus::Ok,
                             std::string(trim_whitespace(text)), std::string(at)),
        true};
}

}  // namespace

ParseOutcome Ohaus::parse_frame(std::span<const std::uint8_t> frame, std::string_view at) const {
    return parse(frame, at);
}

DetectResult Ohaus::detect(std::span<const std::uint8_t> frame) const {
    auto outcome = parse(frame, "");
    const auto* reading = std::get_if<Reading>(&outcome);
    if (!reading)
        return {};
    // parse accepts no line without a known unit, so a reading proves both format and unit.
    return {reading->weight, true, true, true};
}

}  // namespace vost::scale
