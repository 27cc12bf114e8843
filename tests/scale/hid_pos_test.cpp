// Six-byte scale reports of USB point-of-sale scales, as hidraw delivers them, through the
// fixed-length framing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_cases.hpp"
#include "scale/protocol/hid_pos.hpp"

namespace vost::scale {
namespace {

using namespace fixtures;
using U = WeightUnit;

// "03 04 02 FE 39 30" → the bytes.
std::string report(std::string_view hex) {
    // Characters are taken in steps of three, two hex digits and a separator that is skipped
    // unread. "03 04" has five characters, so i is 0 and then 3; a single digit left over at the
    // end is dropped.
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 3)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// The reports are joined with nothing between them, so the framing under test has to find the
// borders by counting six bytes.
std::string reports(std::initializer_list<std::string_view> hex) {
    std::string out;
    for (auto r : hex)
        out += report(r);
    return out;
}

// A report is id, status, unit, signed exponent and a 16-bit number, low byte first. In 03 04 02
// FE 39 30 the number is 0x3039 = 12345 and FE is -2, so 123.45 g becomes 123'450'000 micrograms
// with 2 decimals. Exponents run from -9 to 9: F7 with kilograms gives exactly 1 microgram, while
// 0A and F6 are no frames. A positive exponent leaves 0 decimals. Ignored stands for a scale
// report without a usable weight, NotAFrame for bytes that are no such report.
TEST(HidPos, Reports) {
    const std::vector<StreamCase> cases = {
        {"stable",
         report("03 04 02 FE 39 30"),
         {reading(123'450'000, 2, U::Gram, true, "03 04 02 FE 39 30")}},
        {"stable at zero, in motion",
         reports({"03 02 02 00 00 00", "03 03 02 FF 39 30"}),
         {reading(0, 0, U::Gram, true, "03 02 02 00 00 00"),
          reading(1'234'500'000, 1, U::Gram, false, "03 03 02 FF 39 30")}},
        {"under zero and over weight in the report's unit",
         reports({"03 05 03 FD 00 00", "03 06 0C 00 FF FF"}),
         {underload(U::Kilogram, "03 05 03 FD 00 00"), overload(U::Pound, "03 06 0C 00 FF FF")}},
        {"exponents at the limits",
         reports({"03 04 03 F7 01 00", "03 04 02 03 FF FF", "03 04 02 09 01 00"}),
         {reading(1, 9, U::Kilogram, true, "03 04 03 F7 01 00"),
          reading(65'535'000'000'000, 0, U::Gram, true, "03 04 02 03 FF FF"),
          reading(1'000'000'000'000'000, 0, U::Gram, true, "03 04 02 09 01 00")}},
        {"every unit",
         reports({"03 04 01 00 FA 00", "03 04 02 00 01 00", "03 04 03 FF 0F 00",
                  "03 04 04 FE 7D 00", "03 04 07 00 01 00", "03 04 0A 00 01 00",
                  "03 04 0B FF 0A 00", "03 04 0C 00 01 00"}),
         {reading(250'000, 0, U::Milligram, true, "03 04 01 00 FA 00"),
          reading(1'000'000, 0, U::Gram, true, "03 04 02 00 01 00"),
          reading(1'500'000'000, 1, U::Kilogram, true, "03 04 03 FF 0F 00"),
          reading(250'000, 2, U::Carat, true, "03 04 04 FE 7D 00"),
          reading(1'555'174, 0, U::Pennyweight, true, "03 04 07 00 01 00"),
          reading(31'103'477, 0, U::TroyOunce, true, "03 04 0A 00 01 00"),
          reading(28'349'523, 1, U::Ounce, true, "03 04 0B FF 0A 00"),
          reading(453'592'370, 0, U::Pound, true, "03 04 0C 00 01 00")}},
        {"units without a weight",
         reports({"03 04 00 00 01 00", "03 04 05 00 01 00", "03 04 06 00 01 00",
                  "03 04 08 00 01 00", "03 04 09 00 01 00", "03 04 0D 00 01 00"}),
         std::vector<ParseOutcome>(6, Ignored{})},
        {"statuses without a weight",
         reports({"03 00 02 00 01 00", "03 01 02 00 01 00", "03 07 02 00 01 00",
                  "03 08 02 00 01 00", "03 FF 02 00 01 00"}),
         std::vector<ParseOutcome>(5, Ignored{})},
        {"other reports and exponents out of range",
         reports({"02 04 02 FE 39 30", "00 00 00 00 00 00", "03 04 02 0A 01 00",
                  "03 04 02 F6 01 00", "03 04 02 80 01 00"}),
         std::vector<ParseOutcome>(5, NotAFrame{})},
        {"other reports between readings",
         reports(
             {"01 00 00 00 00 00", "03 04 02 00 01 00", "05 AA 55 AA 55 AA", "03 03 02 00 02 00"}),
         {NotAFrame{}, reading(1'000'000, 0, U::Gram, true, "03 04 02 00 01 00"), NotAFrame{},
          reading(2'000'000, 0, U::Gram, false, "03 03 02 00 02 00")}},
        {"a report cut short waits for the rest", report("03 04 02 FE 39"), {}},
    };
    // Whole outcome lists are compared, so a missing, extra or reordered outcome fails as well as
    // a wrong weight.
    for (const auto& c : cases)
        EXPECT_EQ(outcomes(HidPos{}, c.stream), c.expected) << c.what;
}

// These calls go around the framing, which hands over six bytes at a time, and show that
// parse_frame checks the length itself: five, seven and zero bytes are refused.
TEST(HidPos, OnlyWholeReportsAreFrames) {
    const HidPos protocol;
    EXPECT_EQ(protocol.parse_frame(bytes(report("03 04 02 FE 39")), kAt),
              ParseOutcome{NotAFrame{}});
    EXPECT_EQ(protocol.parse_frame(bytes(report("03 04 02 FE 39 30 00")), kAt),
              ParseOutcome{NotAFrame{}});
    EXPECT_EQ(protocol.parse_frame({}, kAt), ParseOutcome{NotAFrame{}});
}

// A report can be recognized without giving a weight, as with unit 05 or status 01. An overload
// (status 06) does carry a Weight and a unit, but does not count as a valid number format.
TEST(HidPos, Detect) {
    struct Case {
        std::string hex;
        // The frame text inside flags stays empty because the bytes come from hex; the four
        // booleans are what is used.
        DetectCase flags;
    };
    const HidPos protocol;
    const Case cases[] = {
        {"03 04 02 FE 39 30", {"", true, true, true, true}},
        {"03 06 02 00 00 00", {"", true, true, false, true}},
        {"03 04 05 00 01 00", {"", false, true, false, false}},  // a unit without a weight
        {"03 01 02 00 01 00", {"", false, true, false, false}},
        {"02 04 02 FE 39 30", {"", false, false, false, false}},
    };
    for (const auto& c : cases) {
        const auto r = protocol.detect(bytes(report(c.hex)));
        EXPECT_EQ(r.weight.has_value(), c.flags.weight) << c.hex;
        EXPECT_EQ(r.recognized, c.flags.recognized) << c.hex;
        EXPECT_EQ(r.valid_format, c.flags.valid_format) << c.hex;
        EXPECT_EQ(r.unit, c.flags.unit) << c.hex;
        // The optional may be read only when it is set. detect takes no time stamp, so the Weight
        // it gives has an empty one.
        if (r.weight) {
            EXPECT_EQ(r.weight->at, "") << c.hex;
        }
    }
}

}  // namespace
}  // namespace vost::scale
