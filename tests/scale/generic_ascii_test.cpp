/*
 * Checks the parser for free-form scale lines from the bottom up: first parse_decimal on bare
 * numbers, then parse_frame on whole lines, then detect, which judges the same kind of lines for
 * discovery. The helpers build expected values with the fixed time "T", the one handed to
 * parse_frame, so results can be compared as a whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "scale/protocol/generic_ascii.hpp"

namespace vost::scale {
namespace {

// The view does not own its bytes, so the string must live as long as the view is in use. A
// temporary is enough for a call within the same expression.
std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ParseDecimal, Table) {
    // A value is its digits without the separator plus the number of decimals, so +0012.500 is
    // 12500 with 3. The last field is false for the plain digits and true where a decimal
    // separator is present. At most 15 digits are taken and leading zeros count, which is why a 1
    // behind 15 zeros is refused.
    const std::pair<std::string_view, std::optional<Decimal>> cases[] = {
        {"+0012.500", Decimal{12500, 3, true}},
        {"-1,5", Decimal{-15, 1, true}},
        {" 42 ", Decimal{42, 0, false}},
        {".5", Decimal{5, 1, true}},
        {",5", Decimal{5, 1, true}},
        {"-0.000", Decimal{0, 3, true}},
        {"999999999999999", Decimal{999'999'999'999'999, 0, false}},
        {"99999999.9999999", Decimal{999'999'999'999'999, 7, true}},
        {"1.234,5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1234567890123456", std::nullopt},  // 16 digits
        {"0000000000000001", std::nullopt},  // leading zeros count
        {"- 5", std::nullopt},
        {"12.", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"1e3", std::nullopt},
        {"١٢", std::nullopt},  // non-ASCII digits
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse_decimal(text), expected) << text;
}

struct LineCase {
    std::string line;
    ParseOutcome outcome;
};

// The flag reported says whether the line itself carried a stability mark. It differs from stable:
// "?  12.3 g" reports that the weight is not stable, while a bare "12.3 g" says nothing and is
// merely assumed not to be.
Reading reading(std::int64_t ug, std::uint8_t decimals, WeightUnit unit, bool stable, bool reported,
                std::string raw) {
    return Reading{Weight{ug, decimals, unit, stable, WeightStatus::Ok, std::move(raw), "T"},
                   reported};
}
Reading out_of_range(WeightStatus status, WeightUnit unit, bool reported, std::string raw) {
    return Reading{Weight::out_of_range(status, unit, std::move(raw), "T"), reported};
}

TEST(GenericAscii, ParsesCapturedLines) {
    using U = WeightUnit;
    const auto g = U::Gram;
    // Ignored stands for lines that are understood but are no gross or net reading, such as tare
    // lines; NotAFrame for those that make no sense. A number without a unit needs a decimal
    // separator, so "12,5" takes the default unit while "12345" is refused. In "1.234,5" the dot
    // groups thousands and the comma marks the decimals. Conversions end in whole micrograms: 0.25
    // ozt is 7775869.2 and becomes 7775869. Control characters are removed from the raw text too.
    const std::vector<LineCase> cases = {
        {"ST,GS,+0012.345 g", reading(12'345'000, 3, g, true, true, "ST,GS,+0012.345 g")},
        {"S D     12.3 g", reading(12'300'000, 1, g, false, true, "S D     12.3 g")},
        {"S S     12.3 g", reading(12'300'000, 1, g, true, true, "S S     12.3 g")},
        {"SI 12.3 g", reading(12'300'000, 1, g, true, true, "SI 12.3 g")},
        {"12.3 g", reading(12'300'000, 1, g, false, false, "12.3 g")},
        {"?  12.3 g", reading(12'300'000, 1, g, false, true, "?  12.3 g")},
        {"^ 12.3 g", out_of_range(WeightStatus::Overload, g, false, "^ 12.3 g")},
        {"v 12.3 g", out_of_range(WeightStatus::Underload, g, false, "v 12.3 g")},
        {"V 12.3 kg", out_of_range(WeightStatus::Underload, U::Kilogram, false, "V 12.3 kg")},
        {"^ 12.3.4 g", NotAFrame{}},  // an out-of-range mark still needs a valid number
        {"OL", out_of_range(WeightStatus::Overload, g, false, "OL")},
        {"--OVERLOAD--", out_of_range(WeightStatus::Overload, g, false, "--OVERLOAD--")},
        {"OVER g", out_of_range(WeightStatus::Overload, g, false, "OVER g")},
        {"ST OL ct", out_of_range(WeightStatus::Overload, U::Carat, true, "ST OL ct")},
        {"+++", out_of_range(WeightStatus::Overload, g, false, "+++")},
        {"UNDER", out_of_range(WeightStatus::Underload, g, false, "UNDER")},
        {"----", out_of_range(WeightStatus::Underload, g, false, "----")},
        {"-12.3 g", reading(-12'300'000, 1, g, false, false, "-12.3 g")},
        {"T 12.3 g", Ignored{}},
        {"TARE: 12.3 g", Ignored{}},
        {"PT 1.0 g", Ignored{}},
        {"XYZ 12.3 g", NotAFrame{}},
        {"12.3 g NET", reading(12'300'000, 1, g, false, false, "12.3 g NET")},
        {"12.3 g *", reading(12'300'000, 1, g, false, true, "12.3 g *")},
        {"12.3 g ST", reading(12'300'000, 1, g, true, true, "12.3 g ST")},
        {"12.3 g FOO", NotAFrame{}},
        {"12345", NotAFrame{}},
        {"12345 g", reading(12'345'000'000, 0, g, false, false, "12345 g")},
        {"12,5", reading(12'500'000, 1, g, false, false, "12,5")},
        {"1.234,5 g", reading(1'234'500'000, 1, g, false, false, "1.234,5 g")},
        {"1,234.5 g", reading(1'234'500'000, 1, g, false, false, "1,234.5 g")},
        {"1.234.5", NotAFrame{}},
        {"1,23.4", NotAFrame{}},
        {"1.2,3.4", NotAFrame{}},
        {"12.34[5] g", reading(12'345'000, 3, g, false, false, "12.34[5] g")},
        {"1[2].3[4] g", NotAFrame{}},
        {"12.5\tg", reading(12'500'000, 1, g, false, false, "12.5g")},
        {"\x02 12.5 lbs\r", reading(5'669'904'625, 1, U::Pound, false, false, "12.5 lbs")},
        {"WEIGHT = 0.25 ozt",
         reading(7'775'869, 2, U::TroyOunce, false, false, "WEIGHT = 0.25 ozt")},
        {"12.5 \xB0", NotAFrame{}},
        {"", NotAFrame{}},
        {"\r\n\t", NotAFrame{}},
        {"1234567890123456.0 g", NotAFrame{}},
        {"12.5 gr", NotAFrame{}},
    };
    const GenericAscii protocol(WeightUnit::Gram);
    for (const auto& c : cases)
        EXPECT_EQ(protocol.parse_frame(bytes(c.line), "T"), c.outcome) << c.line;
}

TEST(GenericAscii, PerScaleDefaultUnit) {
    // The default is a property of the instance. A carat is 0.2 g, so 1.25 without a unit is
    // 250000 micrograms here, and with a gram default it would be 1250000.
    const GenericAscii carats(WeightUnit::Carat);
    EXPECT_EQ(carats.parse_frame(bytes("1.25"), "T"),
              (ParseOutcome{reading(250'000, 2, WeightUnit::Carat, false, false, "1.25")}));
    // A named unit wins over the default.
    EXPECT_EQ(carats.parse_frame(bytes("1.25 g"), "T"),
              (ParseOutcome{reading(1'250'000, 2, WeightUnit::Gram, false, false, "1.25 g")}));
}

TEST(GenericAscii, Detect) {
    const GenericAscii protocol;
    // The line that parse_frame refuses for want of a unit still yields a weight here, in grams by
    // default. It is marked neither as a valid format nor as having a unit, so discovery can show
    // the value without crediting it.
    auto bare = protocol.detect(bytes("12345"));
    ASSERT_TRUE(bare.weight.has_value());
    EXPECT_EQ(bare.weight->micrograms, 12'345'000'000);
    // No time is passed to detect, so the field stays empty for the caller to fill.
    EXPECT_EQ(bare.weight->at, "");
    EXPECT_FALSE(bare.recognized);
    EXPECT_FALSE(bare.valid_format);
    EXPECT_FALSE(bare.unit);

    auto full = protocol.detect(bytes("ST 12.5 g"));
    EXPECT_TRUE(full.valid_format);
    EXPECT_TRUE(full.unit);
    // Even a perfect line is not recognised as belonging to this protocol. Since pick_protocol
    // puts recognised trackers first, the generic parser gives way to a specific one that knows
    // the line.
    EXPECT_FALSE(full.recognized);

    auto overload = protocol.detect(bytes("OL"));
    ASSERT_TRUE(overload.weight.has_value());
    EXPECT_EQ(overload.weight->status, WeightStatus::Overload);
    // An overload is a reading with a status but without a number, so it does not count as a valid
    // weight format.
    EXPECT_FALSE(overload.valid_format);

    // A tare line and plain junk give the same empty result, although parse_frame tells them
    // apart.
    EXPECT_EQ(protocol.detect(bytes("T 1.0 g")), DetectResult{});
    EXPECT_EQ(protocol.detect(bytes("junk")), DetectResult{});
}

TEST(GenericAscii, Identity) {
    const GenericAscii protocol;
    EXPECT_EQ(protocol.info(), (ProtocolInfo{"generic-ascii", "Generic ASCII", false}));
    EXPECT_EQ(protocol.framing(), Framing::line());
    // The protocol offers no command at all, neither for taring nor for probing, so a scale that
    // uses it can only be listened to.
    EXPECT_FALSE(protocol.tare_command());
    EXPECT_FALSE(protocol.probe_command());
    EXPECT_FALSE(protocol.discovery_probe());
}

}  // namespace
}  // namespace vost::scale
