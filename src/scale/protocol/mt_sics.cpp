/*
 * Splits a line at white space and judges it by its leading tokens: a weight, a reply to ignore,
 * or no frame. A weight line is S, a status letter, a number and an optional unit, as in "S S
 * 100.00 g". All decisions sit in parse; parse_frame returns its result unchanged and detect turns
 * it into flags, so the two agree.
 */
#include "scale/protocol/mt_sics.hpp"

#include <algorithm>
#include <array>

#include "scale/protocol/generic_ascii.hpp"
#include "scale/protocol/line_text.hpp"

namespace vost::scale {
namespace {

using line_text::is_digit;

// Replies to tare, zero and other commands the balance acknowledges.
constexpr std::array<std::string_view, 5> kReplies = {"TA", "ZI", "ES", "EL", "ET"};

// Answers to the identification commands: I, I1 … I99.
bool is_info_reply(std::string_view token) {
    return token.size() <= 3 && token.front() == 'I' &&
           std::all_of(token.begin() + 1, token.end(), is_digit);
}

ParseOutcome parse(std::span<const std::uint8_t> frame, std::string_view at) {
    if (!line_text::is_plain_ascii(frame, true))
        return NotAFrame{};
    const std::string_view text = trim_whitespace(frame_text(frame));
    const auto tokens = line_text::tokens(text);
    if (tokens.empty())
        return NotAFrame{};
    const std::string_view first = tokens[0];
    if (std::find(kReplies.begin(), kReplies.end(), first) != kReplies.end() || first == "T" ||
        first == "Z")
        return Ignored{};
    if (first != "S")
        return is_info_reply(first) ? ParseOutcome{Ignored{}} : ParseOutcome{NotAFrame{}};

    // The second token must be a single character, so "S ST 5" is refused before the switch looks
    // at its first letter.
    if (tokens.size() < 2 || tokens[1].size() != 1)
        return NotAFrame{};
    switch (tokens[1][0]) {
        // Range lines are accepted without a unit; gram fills the field.
        case '+':
            return Reading{Weight::out_of_range(WeightStatus::Overload, WeightUnit::Gram,
                                                std::string(text), std::string(at)),
                           true};
        case '-':
            return Reading{Weight::out_of_range(WeightStatus::Underload, WeightUnit::Gram,
                                                std::string(text), std::string(at)),
                           true};
        case 'I':
        case 'L':
            return Ignored{};
        case 'S':
        case 'D':
            break;
        default:
            return NotAFrame{};
    }
    // The upper limit also refuses a sign standing apart from its number: "S S - 12.5 g" has five
    // tokens.
    if (tokens.size() < 3 || tokens.size() > 4)
        return NotAFrame{};
    const auto value = parse_decimal(tokens[2]);
    if (!value)
        return NotAFrame{};
    WeightUnit unit = WeightUnit::Gram;
    if (tokens.size() == 4) {
        const auto named = WeightUnit::parse(tokens[3]);
        // A missing unit means gram, but an unknown one rejects the line, so a number is not
        // reported in the wrong unit.
        if (!named)
            return NotAFrame{};
        unit = *named;
    }
    // S is stable and D is not; the final true says that the stability is known in both cases.
    return Reading{Weight::from_decimal(value->mantissa, value->decimals, unit, tokens[1] == "S",
                                        WeightStatus::Ok, std::string(text), std::string(at)),
                   true};
}

}  // namespace

ParseOutcome MtSics::parse_frame(std::span<const std::uint8_t> frame, std::string_view at) const {
    return parse(frame, at);
}

DetectResult MtSics::detect(std::span<const std::uint8_t> frame) const {
    auto outcome = parse(frame, "");
    if (std::holds_alternative<Ignored>(outcome))
        return {std::nullopt, true, false, false};
    const auto* reading = std::get_if<Reading>(&outcome);
    if (!reading)
        return {};
    const bool ok = reading->weight.status == WeightStatus::Ok;
    // A range line is still recognised, but its gram was assumed and not read, so the unit flag
    // falls together with the format flag.
    return {reading->weight, true, ok, ok};
}

}  // namespace vost::scale
