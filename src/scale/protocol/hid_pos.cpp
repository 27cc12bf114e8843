/*
 * Decodes a binary report of fixed size into a weight, with detection built on the same decoder. A
 * wrong size, report id or exponent means that the bytes are not a frame, while an unlisted unit
 * or status belongs to a genuine report without a usable weight, which is ignored. Detection
 * relies on that difference and still recognises ignored reports.
 */
#include "scale/protocol/hid_pos.hpp"

namespace vost::scale {
namespace {

constexpr std::uint8_t kScaleReportId = 3;

// Units of the scale usage table that a reading can be given in.
std::optional<WeightUnit> unit_of(std::uint8_t code) {
    switch (code) {
        case 1:
            return WeightUnit::Milligram;
        case 2:
            return WeightUnit::Gram;
        case 3:
            return WeightUnit::Kilogram;
        case 4:
            return WeightUnit::Carat;
        case 7:
            return WeightUnit::Pennyweight;
        case 10:
            return WeightUnit::TroyOunce;
        case 11:
            return WeightUnit::Ounce;
        case 12:
            return WeightUnit::Pound;
        default:
            return std::nullopt;
    }
}

// "03 04 02 FE 39 30"
std::string hex(std::span<const std::uint8_t> frame) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string out;
    out.reserve(frame.size() * 3);
    for (std::uint8_t b : frame) {
        if (!out.empty())
            out.push_back(' ');
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

}  // namespace

ParseOutcome HidPos::parse_frame(std::span<const std::uint8_t> frame, std::string_view at) const {
    // The size is tested first, which makes the fixed indexes below valid.
    if (frame.size() != kReportSize || frame[0] != kScaleReportId)
        return NotAFrame{};
    const std::uint8_t status = frame[1];
    const auto exponent = static_cast<std::int8_t>(frame[3]);
    // The byte is signed, so FE is -2. The limit bounds the scaling below: 65535 times 10^9 still
    // fits in 64 bits.
    if (exponent < -9 || exponent > 9)
        return NotAFrame{};
    // Comes before the status, so even an overload report is ignored when its unit is unlisted.
    const auto unit = unit_of(frame[2]);
    if (!unit)
        return Ignored{};
    // Low byte first: 39 30 is 0x3039, or 12345, which with exponent FE reads 123.45.
    const auto weight = static_cast<std::int64_t>(frame[4] | (frame[5] << 8));
    switch (status) {
        case 2:  // stable at zero
        case 3:  // in motion
        case 4: {
            std::int64_t mantissa = weight;
            std::uint8_t decimals = 0;
            // A negative exponent becomes the count of decimals. A positive one has no such form
            // and is multiplied in: 5 with exponent 2 gives 500.
            if (exponent < 0) {
                decimals = static_cast<std::uint8_t>(-exponent);
            } else {
                for (int i = 0; i < exponent; ++i)
                    mantissa *= 10;
            }
            return Reading{Weight::from_decimal(mantissa, decimals, *unit, status != 3,
                                                WeightStatus::Ok, hex(frame), std::string(at)),
                           true};
        }
        case 5:
            return Reading{
                Weight::out_of_range(WeightStatus::Underload, *unit, hex(frame), std::string(at)),
                true};
        case 6:
            return Reading{
                Weight::out_of_range(WeightStatus::Overload, *unit, hex(frame), std::string(at)),
                true};
        default:
            return Ignored{};
    }
}

DetectResult HidPos::detect(std::span<const std::uint8_t> frame) const {
    auto outcome = parse_frame(frame, "");
    if (std::holds_alternative<Ignored>(outcome))
        return {std::nullopt, true, false, false};
    const auto* reading = std::get_if<Reading>(&outcome);
    if (!reading)
        return {};
    // Overload and underload fail the format flag but keep the unit flag, since the report named a
    // unit.
    return {reading->weight, true, reading->weight.status == WeightStatus::Ok, true};
}

}  // namespace vost::scale
