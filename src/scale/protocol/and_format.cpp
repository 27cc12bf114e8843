/*
 * Reads one line from an A&D balance into a weight and answers NotAFrame when the layout does not
 * fit. parse_frame and detect share the same parse, so discovery recognises exactly the frames
 * that normal reading accepts. Nothing is kept between frames.
 */
#include "scale/protocol/and_format.hpp"

#include "scale/protocol/generic_ascii.hpp"
#include "scale/protocol/line_text.hpp"

namespace vost::scale {
namespace {

ParseOutcome parse(std::span<const std::uint8_t> frame, std::string_view at) {
    if (!line_text::is_plain_ascii(frame, false))
        return NotAFrame{};
    const std::string_view text = trim_whitespace(frame_text(frame));
    const auto comma = text.find(',');
    if (comma == std::string_view::npos)
        return NotAFrame{};
    const std::string_view header = text.substr(0, comma);
    const auto tokens = line_text::tokens(text.substr(comma + 1));
    if (tokens.empty() || tokens.size() > 2)
        return NotAFrame{};
    const std::string_view number = tokens[0];
    // The sign is required, and in an OL frame it alone tells which end of the range was passed.
    if (number.front() != '+' && number.front() != '-')
        return NotAFrame{};
    WeightUnit unit = WeightUnit::Gram;
    if (tokens.size() == 2) {
        const auto named = WeightUnit::parse(tokens[1]);
        if (!named)
            return NotAFrame{};
        unit = *named;
    }
    // Handled before the number is decoded, since only its sign matters: "OL,+9999999" gives
    // Overload, in grams because no unit was sent.
    if (header == "OL") {
        const auto status =
            number.front() == '+' ? WeightStatus::Overload : WeightStatus::Underload;
        return Reading{Weight::out_of_range(status, unit, std::string(text), std::string(at)),
                       true};
    }
    const auto value = parse_decimal(number);
    if (!value)
        return NotAFrame{};
    if (header != "ST" && header != "QT" && header != "US")
        return NotAFrame{};
    // For "ST,+00012.345 g" the number is "+00012.345", the unit "g", and the reading is stable
    // because the header is not US.
    return Reading{Weight::from_decimal(value->mantissa, value->decimals, unit, header != "US",
                                        WeightStatus::Ok, std::string(text), std::string(at)),
                   true};
}

}  // namespace

ParseOutcome AndFormat::parse_frame(std::span<const std::uint8_t> frame,
                                    std::string_view at) const {
    return parse(frame, at);
}

DetectResult AndFormat::detect(std::span<const std::uint8_t> frame) const {
    auto outcome = parse(frame, "");
    const auto* reading = std::get_if<Reading>(&outcome);
    if (!reading)
        return {};
    // An OL frame is still recognised, but the third field is false because its status is not Ok.
    return {reading->weight, true, reading->weight.status == WeightStatus::Ok, true};
}

}  // namespace vost::scale
