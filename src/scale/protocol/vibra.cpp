/*
 * Reads a line of fixed columns without a regular expression and scores it for discovery. The sign
 * is the first character, while unit, mark and status are counted back from the end, so the number
 * may be 7 to 9 characters wide. parse therefore takes the columns from the untrimmed text;
 * trimming would shift them when a blank stands at an edge. Replies and error lines come back as
 * Ignored, and detect gives them the same empty result as foreign lines.
 */
#include "scale/protocol/vibra.hpp"

#include <algorithm>

#include "scale/protocol/generic_ascii.hpp"
#include "scale/protocol/line_text.hpp"

namespace vost::scale {
namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Letter case does not matter. Gram needs the blank before its letter, and "OZ" and "OT" differ
// only in the second character.
std::optional<WeightUnit> unit_of(char first, char second) {
    const char a = upper(first);
    const char b = upper(second);
    if (a == ' ' && b == 'G')
        return WeightUnit::Gram;
    if (a == 'C' && b == 'T')
        return WeightUnit::Carat;
    if (a == 'O' && b == 'Z')
        return WeightUnit::Ounce;
    if (a == 'L' && b == 'B')
        return WeightUnit::Pound;
    if (a == 'O' && b == 'T')
        return WeightUnit::TroyOunce;
    if (a == 'D' && b == 'W')
        return WeightUnit::Pennyweight;
    return std::nullopt;
}

ParseOutcome parse(std::span<const std::uint8_t> frame, std::string_view at) {
    if (!line_text::is_plain_ascii(frame, false))
        return NotAFrame{};
    const std::string_view text = line_text::strip_line_end(frame_text(frame));
    const std::string_view trimmed = trim_whitespace(text);
    if (trimmed.empty())
        return NotAFrame{};
    // Acknowledgement and error replies to commands.
    if (trimmed == "A00" || trimmed == "E01")
        return Ignored{};

    // In "+0012.345 GGS" n is 13: the number is the 8 characters "0012.345", the unit " G", the
    // mark "G" and the status "S", which gives a stable 12.345 g.
    const std::size_t n = text.size();
    if (n < 12 || n > 14)
        return NotAFrame{};
    const char sign = text[0];
    if (sign != ' ' && sign != '+' && sign != '-')
        return NotAFrame{};
    const char mark = text[n - 2];
    if (mark != ' ' && mark != 'G' && mark != 'H' && mark != 'L')
        return NotAFrame{};
    const char status = text[n - 1];
    // This stands before the unit and number checks, so such a line is ignored whatever those
    // columns hold.
    if (status == 'E')
        return Ignored{};
    if (status != 'S' && status != 'U' && status != ' ')
        return NotAFrame{};
    const auto unit = unit_of(text[n - 4], text[n - 3]);
    if (!unit)
        return NotAFrame{};

    // Some models write a "/" into the number; it carries no value.
    std::string number(text.substr(1, n - 5));
    std::erase(number, '/');
    const std::string_view digits = trim_whitespace(number);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return line_text::is_digit(c) || c == '.'; }))
        return NotAFrame{};
    const auto value = parse_decimal(std::string(1, sign) + std::string(digits));
    if (!value)
        return NotAFrame{};
    // With a blank status the second value is false: the line says nothing about stability, and
    // the connection's detector decides.
    return Reading{Weight::from_decimal(value->mantissa, value->decimals, *unit, status == 'S',
                                        WeightStatus::Ok, std::string(text), std::string(at)),
                   status != ' '};
}

}  // namespace

ParseOutcome Vibra::parse_frame(std::span<const std::uint8_t> frame, std::string_view at) const {
    return parse(frame, at);
}

DetectResult Vibra::detect(std::span<const std::uint8_t> frame) const {
    auto outcome = parse(frame, "");
    const auto* reading = std::get_if<Reading>(&outcome);
    if (!reading)
        return {};
    return {reading->weight, true, true, true};
}

}  // namespace vost::scale
