/*
 * Sorts a line into a command acknowledgement, a weight or something foreign, and scores it for
 * discovery. parse tries the acknowledgements first, then the weight expression, whose mark column
 * decides between stable, moving, overload and underload. Next to the outcome it returns whether
 * the line looks typical, which parse_frame drops and detect passes on for weights. Both compiled
 * expressions are built on first use and then only read.
 */
#include "scale/protocol/radwag.hpp"

#include "scale/protocol/generic_ascii.hpp"
#include "scale/protocol/line_text.hpp"
#include "scale/protocol/regex.hpp"

namespace vost::scale {
namespace {

// In "SI ?  +12.345 g  " cmd is "SI", mark "?", sign "+", num "12.345" and unit "g". The mark is
// not optional, so a blank must fill that column when nothing else does.
constexpr std::string_view kFrame =
    R"(^(?P<cmd>SUI|SU|SI|S)?\s?(?P<mark>[ ?^v])\s*(?P<sign>[+\-]?)\s*(?P<num>\d+(?:\.\d+)?) (?P<unit>[A-Za-z]{1,3}) {0,3}$)";
constexpr std::string_view kAcknowledgement =
    R"(^(?:[A-Z0-9]{1,3}_[ADIE^v]|ES|OT_TARE|UT_OK|UT_I|[A-Z]{2,3}_TARE)$)";

struct FrameGroups {
    Regex regex;
    std::size_t cmd, mark, sign, num, unit;
};

const FrameGroups& frame_expression() {
    static const FrameGroups groups = [] {
        Regex regex = Regex::compile_builtin(kFrame);
        auto index = [&](std::string_view name) { return *regex.group_index(name); };
        return FrameGroups{regex,         index("cmd"), index("mark"),
                           index("sign"), index("num"), index("unit")};
    }();
    return groups;
}

const Regex& acknowledgement_expression() {
    static const Regex regex = Regex::compile_builtin(kAcknowledgement);
    return regex;
}

// Besides the outcome, what makes a line typical of Radwag during discovery.
struct Parsed {
    ParseOutcome outcome;
    bool characteristic = false;
};

Parsed parse(std::span<const std::uint8_t> frame, std::string_view at) {
    if (!line_text::is_plain_ascii(frame, true))
        return {NotAFrame{}};
    const std::string_view text = line_text::strip_line_end(frame_text(frame));
    const std::string_view trimmed = trim_whitespace(text);
    if (acknowledgement_expression().found_in(trimmed))
        return {Ignored{}, true};

    const auto& expression = frame_expression();
    const auto match = expression.regex.search(text);
    if (!match)
        return {NotAFrame{}};
    const char mark = match->group(expression.mark).value_or(" ").front();
    const auto value =
        parse_decimal(std::string(trim_whitespace(match->group(expression.sign).value_or(""))) +
                      std::string(match->group(expression.num).value_or("")));
    if (!value)
        return {NotAFrame{}};
    const auto unit = WeightUnit::parse(match->group(expression.unit).value_or(""));
    if (!unit)
        return {NotAFrame{}};

    // A command prefix, a mark other than blank, or a length of 16 without the line end sets the
    // line apart. "      12.345 g  " qualifies by length alone: 6 blanks, 6 characters of number,
    // " g" and 2 blanks.
    const bool characteristic =
        match->group(expression.cmd).has_value() || mark != ' ' || text.size() == 16;
    std::string raw(trimmed);
    // Out of range, the parsed number is left out; the reading carries the status, the unit and
    // the raw line.
    if (mark == '^' || mark == 'v') {
        const auto status = mark == '^' ? WeightStatus::Overload : WeightStatus::Underload;
        return {Reading{Weight::out_of_range(status, *unit, std::move(raw), std::string(at)), true},
                characteristic};
    }
    return {Reading{Weight::from_decimal(value->mantissa, value->decimals, *unit, mark == ' ',
                                         WeightStatus::Ok, std::move(raw), std::string(at)),
                    true},
            characteristic};
}

}  // namespace

ParseOutcome Radwag::parse_frame(std::span<const std::uint8_t> frame, std::string_view at) const {
    return parse(frame, at).outcome;
}

DetectResult Radwag::detect(std::span<const std::uint8_t> frame) const {
    auto parsed = parse(frame, "");
    if (std::holds_alternative<Ignored>(parsed.outcome))
        return {std::nullopt, true, false, false};
    const auto* reading = std::get_if<Reading>(&parsed.outcome);
    if (!reading)
        return {};
    // An overload or underload line can still be recognized, but it must not count as a
    // well-formed weight.
    const bool ok = reading->weight.status == WeightStatus::Ok;
    return {reading->weight, parsed.characteristic, ok, ok};
}

}  // namespace vost::scale
