// Captured-style frames of each built-in line protocol, fed as byte streams through the
// protocol's framing: stable, moving, negative, out of range, every unit, replies, and noise.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol_cases.hpp"
#include "scale/protocol/and_format.hpp"
#include "scale/protocol/mt_sics.hpp"
#include "scale/protocol/ohaus.hpp"
#include "scale/protocol/precisa.hpp"
#include "scale/protocol/radwag.hpp"
#include "scale/protocol/vibra.hpp"

namespace vost::scale {
namespace {

using namespace fixtures;
using U = WeightUnit;
// Grams are both the commonest unit in the tables and the one expected when a frame names none.
const U g = U::Gram;

// Streams include their line ends and go through the protocol's own framing. The order and number
// of outcomes count, so a line end taken twice or a noise line swallowed by its neighbour fails
// the case.
void check_streams(const ScaleProtocol& protocol, const std::vector<StreamCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(outcomes(protocol, c.stream), c.expected) << protocol.id() << ": " << c.what;
}

// Frames are given here without a line end, as the framing would hand them over, and blanks matter
// for the protocols with fixed columns. The four flags are independent: a weight can come without
// recognized, and recognized without a weight.
void check_detect(const ScaleProtocol& protocol, const std::vector<DetectCase>& cases) {
    for (const auto& c : cases) {
        const auto result = protocol.detect(bytes(c.frame));
        // The quotes make leading and trailing blanks visible in a failure message, where they
        // often are the whole difference.
        SCOPED_TRACE(std::string(protocol.id()) + ": '" + c.frame + "'");
        EXPECT_EQ(result.weight.has_value(), c.weight);
        EXPECT_EQ(result.recognized, c.recognized);
        EXPECT_EQ(result.valid_format, c.valid_format);
        EXPECT_EQ(result.unit, c.unit);
        // The optional may be read only when it holds a weight; frames expected to give none end
        // here.
        if (result.weight) {
            EXPECT_EQ(result.weight->at, "");
            // The weight is the reading parse_frame gives, without a time stamp.
            auto parsed = protocol.parse_frame(bytes(c.frame), "");
            // std::get throws when the variant holds something else, so the kind is asserted
            // first. It also ties the two methods together: whatever detect gives a weight for,
            // parse_frame must accept as a reading.
            ASSERT_TRUE(std::holds_alternative<Reading>(parsed));
            EXPECT_EQ(*result.weight, std::get<Reading>(parsed).weight);
        }
    }
}

// 12.345 g is 12'345'000 micrograms with 3 decimals. A frame without a unit counts as grams, and
// so do "S +" and "S -", which have no number at all. Unit names match in any letter case (2 LBS
// is 907'184'740 micrograms), but the status letters do not: "s s 1 g" is no frame. Known replies
// are Ignored, while near misses such as I123 or a single S are NotAFrame. CR, LF and CR LF each
// end one line.
TEST(MtSics, Frames) {
    check_streams(
        MtSics{},
        {
            {"stable",
             "S S     12.345 g\r\n",
             {reading(12'345'000, 3, g, true, "S S     12.345 g")}},
            {"dynamic without a unit",
             "S D     12.345\r\n",
             {reading(12'345'000, 3, g, false, "S D     12.345")}},
            {"negative", "S S     -0.50 g\r\n", {reading(-500'000, 2, g, true, "S S     -0.50 g")}},
            {"out of range", "S +\r\nS -\r\n", {overload(g, "S +"), underload(g, "S -")}},
            {"every unit",
             "S S 1.5 kg\r\nS S 250 mg\r\nS S 1.25 ct\r\nS S 1.0 oz\r\nS S 1 ozt\r\n"
             "S S 1 dwt\r\nS S 1 lb\r\nS S 2 LBS\r\n",
             {reading(1'500'000'000, 1, U::Kilogram, true, "S S 1.5 kg"),
              reading(250'000, 0, U::Milligram, true, "S S 250 mg"),
              reading(250'000, 2, U::Carat, true, "S S 1.25 ct"),
              reading(28'349'523, 1, U::Ounce, true, "S S 1.0 oz"),
              reading(31'103'477, 0, U::TroyOunce, true, "S S 1 ozt"),
              reading(1'555'174, 0, U::Pennyweight, true, "S S 1 dwt"),
              reading(453'592'370, 0, U::Pound, true, "S S 1 lb"),
              reading(907'184'740, 0, U::Pound, true, "S S 2 LBS")}},
            {"replies to commands",
             "TA\r\nZI\r\nES\r\nEL\r\nET\r\nT\r\nZ\r\nS I\r\nS L\r\nI\r\nI4 \"B123\"\r\nI10 A\r\n",
             std::vector<ParseOutcome>(12, Ignored{})},
            {"not MT-SICS",
             "S S 12.345 g X\r\nI123\r\nS\r\nS SS 1 g\r\nS X 1 g\r\nS S\r\nS S 1,2,3 g\r\n"
             "S S 1 furlong\r\nSI\r\nIX\r\ns s 1 g\r\n",
             std::vector<ParseOutcome>(11, NotAFrame{})},
            {"TAB separates and is kept in raw",
             "S\tS\t1.0\tg\r\n",
             {reading(1'000'000, 1, g, true, "S\tS\t1.0\tg")}},
            {"noise between frames, every line end",
             "\x06\r\nS S 1.000 g\r~~~\nS D 1.001 g\n\xB0\r\nS S 1.002 g\r\n",
             {NotAFrame{}, reading(1'000'000, 3, g, true, "S S 1.000 g"), NotAFrame{},
              reading(1'001'000, 3, g, false, "S D 1.001 g"), NotAFrame{},
              reading(1'002'000, 3, g, true, "S S 1.002 g")}},
        });
}

// "S D 12.345" sets the unit flag although it falls back to grams, whereas "S +" leaves both unit
// and format unset. Replies such as TA are recognized without a weight, which is how they count in
// favour of this protocol but yield nothing to show.
TEST(MtSics, Detect) {
    check_detect(MtSics{}, {
                               {"S S 12.345 g", true, true, true, true},
                               {"S D 12.345", true, true, true, true},
                               {"S +", true, true, false, false},
                               {"TA", false, true, false, false},
                               {"I4 \"B123\"", false, true, false, false},
                               {"S X 1 g", false, false, false, false},
                           });
}

// A question mark means moving, ^ overload and v underload; a blank in that place means stable.
// The frame may start with a command echo or with blanks, as in the sixteen columns of "    +
// 12.345 g". Three trailing blanks are accepted and four are not, and the unit needs a blank
// before it. Out-of-range frames keep the unit they show, so "S ^  +99.999 kg" is an overload in
// kilograms. raw is stored without the outer blanks.
TEST(Radwag, Frames) {
    check_streams(
        Radwag{},
        {
            {"moving, up to three trailing blanks",
             "SI ?  +12.345 g   \r\n",
             {reading(12'345'000, 3, g, false, "SI ?  +12.345 g")}},
            {"stable, sixteen columns",
             "    +   12.345 g\r\n",
             {reading(12'345'000, 3, g, true, "+   12.345 g")}},
            {"negative", "S     -0.015 g\r\n", {reading(-15'000, 3, g, true, "S     -0.015 g")}},
            {"out of range in the frame's unit",
             "S ^  +99.999 kg\r\nS v  -1.000 g\r\n",
             {overload(U::Kilogram, "S ^  +99.999 kg"), underload(g, "S v  -1.000 g")}},
            {"every unit",
             "S    1.5 kg\r\nS    250 mg\r\nS    1.25 ct\r\nS    1.0 oz\r\nS    1 ozt\r\n"
             "S    1 dwt\r\nS    1 lb\r\nSU    1 lbs\r\n",
             {reading(1'500'000'000, 1, U::Kilogram, true, "S    1.5 kg"),
              reading(250'000, 0, U::Milligram, true, "S    250 mg"),
              reading(250'000, 2, U::Carat, true, "S    1.25 ct"),
              reading(28'349'523, 1, U::Ounce, true, "S    1.0 oz"),
              reading(31'103'477, 0, U::TroyOunce, true, "S    1 ozt"),
              reading(1'555'174, 0, U::Pennyweight, true, "S    1 dwt"),
              reading(453'592'370, 0, U::Pound, true, "S    1 lb"),
              reading(453'592'370, 0, U::Pound, true, "SU    1 lbs")}},
            {"acknowledgements",
             "ES\r\nT_A\r\nZ_D\r\nSI_E\r\nOT_TARE\r\nUT_OK\r\nUT_I\r\n PT_TARE \r\n",
             std::vector<ParseOutcome>(8, Ignored{})},
            {"not Radwag",
             "S ?  +12.345 xyz\r\nS ?  +12.345g\r\nS ?  +12.345 g    \r\n12.345 g\r\n"
             "S ?  +1234567890123456 g\r\nS ?  +12.345 g\x01\r\nE_TARE\r\nABCD_A\r\n",
             std::vector<ParseOutcome>(8, NotAFrame{})},
            {"noise between frames",
             "\xFF\xFE\r\nS     1.000 g\r\n@@@\r\nS ?   1.001 g\r\n",
             {NotAFrame{}, reading(1'000'000, 3, g, true, "S     1.000 g"), NotAFrame{},
              reading(1'001'000, 3, g, false, "S ?   1.001 g")}},
        });
}

// "  +12.345 g" is readable and gives a weight, but it has neither a command echo nor sixteen
// columns, so it is not recognized as this protocol's own. The overload frame leaves the unit flag
// unset although it shows g; the A&D test expects the opposite for its OL frame.
TEST(Radwag, Detect) {
    check_detect(Radwag{}, {
                               {"SI ?  +12.345 g", true, true, true, true},
                               {"    +   12.345 g", true, true, true, true},  // 16 columns
                               {"  +12.345 g", true, false, true, true},
                               {"S     1.0 g", true, true, true, true},
                               {" ^  +99.999 g", true, true, false, false},
                               {"ES", false, true, false, false},
                               {"junk", false, false, false, false},
                           });
}

// The sign is required: "ST,12.3 g" is refused and "ST,+12.3" is 12'300'000 micrograms, in grams
// for want of a unit. ST and QT are stable, US is moving. For OL the sign alone decides between
// overload and underload and the digits are not read, so "OL,+E ct" passes, but its unit must
// still be known. A TAB is no separator here, unlike in MT-SICS, and header letters must be upper
// case.
TEST(AndFormat, Frames) {
    check_streams(
        AndFormat{},
        {
            {"stable",
             "ST,+00012.345 g\r\nQT,+00012.345  g\r\n",
             {reading(12'345'000, 3, g, true, "ST,+00012.345 g"),
              reading(12'345'000, 3, g, true, "QT,+00012.345  g")}},
            {"moving and negative",
             "US,-1.2 g\r\n",
             {reading(-1'200'000, 1, g, false, "US,-1.2 g")}},
            {"out of range, number not read",
             "OL,+9999 g\r\nOL,-1 g\r\nOL,+E ct\r\n",
             {overload(g, "OL,+9999 g"), underload(g, "OL,-1 g"), overload(U::Carat, "OL,+E ct")}},
            {"without a unit", "ST,+12.3\r\n", {reading(12'300'000, 1, g, true, "ST,+12.3")}},
            {"every unit",
             "ST,+0001.500 kg\r\nST,+250 mg\r\nST,+1.25 ct\r\nST,+1.0 oz\r\nST,+1 ozt\r\n"
             "ST,+1 dwt\r\nST,+1 lb\r\n",
             {reading(1'500'000'000, 3, U::Kilogram, true, "ST,+0001.500 kg"),
              reading(250'000, 0, U::Milligram, true, "ST,+250 mg"),
              reading(250'000, 2, U::Carat, true, "ST,+1.25 ct"),
              reading(28'349'523, 1, U::Ounce, true, "ST,+1.0 oz"),
              reading(31'103'477, 0, U::TroyOunce, true, "ST,+1 ozt"),
              reading(1'555'174, 0, U::Pennyweight, true, "ST,+1 dwt"),
              reading(453'592'370, 0, U::Pound, true, "ST,+1 lb")}},
            {"not A&D",
             "ST,12.3 g\r\nXX,+1 g\r\nST+1 g\r\nST,+1 g X\r\nST,\r\nOL,+1 xyz\r\nST ,+1 g\r\n"
             "ST,+1.0\tg\r\nst,+1 g\r\nST,+1.2.3 g\r\n",
             std::vector<ParseOutcome>(10, NotAFrame{})},
            {"noise between frames",
             "\x1B\r\nST,+1.000 g\r\n\xE2\x80\x94\r\nUS,+1.001 g\r\n",
             {NotAFrame{}, reading(1'000'000, 3, g, true, "ST,+1.000 g"), NotAFrame{},
              reading(1'001'000, 3, g, false, "US,+1.001 g")}},
        });
}

// The OL frame is recognized and its unit counts, but with no number read the format flag stays
// unset. "ST,+12.3" has the unit flag set even though grams are assumed.
TEST(AndFormat, Detect) {
    check_detect(AndFormat{}, {
                                  {"ST,+00012.345 g", true, true, true, true},
                                  {"ST,+12.3", true, true, true, true},
                                  {"OL,+9999 g", true, true, false, true},
                                  {"XX,+1 g", false, false, false, false},
                              });
}

// The layout goes by columns: 12, 13 or 14 characters in all, with 11 and 15 refused. The unit
// takes two columns, then comes one for a mark and one for the status, so "LBGS" is pounds, mark
// G, stable. Units match in any letter case, the status does not. A slash among the digits is
// skipped: 12/345.6 g is 12'345'600'000 micrograms. A blank status is not stable, and the extra
// false sets it apart from a moving U. Status E is Ignored even when the unit is unknown.
TEST(Vibra, Frames) {
    check_streams(
        Vibra{},
        {
            {"stable, 13 columns",
             "+  12.345 G S\r\n",
             {reading(12'345'000, 3, g, true, "+  12.345 G S")}},
            {"moving", "+  12.345 G U\r\n", {reading(12'345'000, 3, g, false, "+  12.345 G U")}},
            {"no stability information",
             "+  12.345 G  \r\n",
             {reading(12'345'000, 3, g, false, "+  12.345 G  ", false)}},
            {"negative, blank sign",
             "-   0.500 G S\r\n     0.500 G S\r\n",
             {reading(-500'000, 3, g, true, "-   0.500 G S"),
              reading(500'000, 3, g, true, "     0.500 G S")}},
            {"12 and 14 columns",
             "+ 12.345 G S\r\n+   12.345 G S\r\n",
             {reading(12'345'000, 3, g, true, "+ 12.345 G S"),
              reading(12'345'000, 3, g, true, "+   12.345 G S")}},
            {"every unit, any letter case, every mark",
             "+   1.2500CT S\r\n+   1.0000oz S\r\n+   1.0000LBGS\r\n+   1.0000OTHS\r\n"
             "+   1.0000dwLS\r\n+   1.0000 g S\r\n",
             {reading(250'000, 4, U::Carat, true, "+   1.2500CT S"),
              reading(28'349'523, 4, U::Ounce, true, "+   1.0000oz S"),
              reading(453'592'370, 4, U::Pound, true, "+   1.0000LBGS"),
              reading(31'103'477, 4, U::TroyOunce, true, "+   1.0000OTHS"),
              reading(1'555'174, 4, U::Pennyweight, true, "+   1.0000dwLS"),
              reading(1'000'000, 4, g, true, "+   1.0000 g S")}},
            {"a slash inside the number",
             "+ 12/345.6 G S\r\n",
             {reading(12'345'600'000, 1, g, true, "+ 12/345.6 G S")}},
            {"error status and replies", "+  12.345 G E\r\n+  12.345XX E\r\nA00\r\n E01 \r\n",
             std::vector<ParseOutcome>(4, Ignored{})},
            {"not ViBRA",
             "+ 2.345 G S\r\n+    12.345 G S\r\n*  12.345 G S\r\n+  12.345 G X\r\n"
             "+  12.345 GXS\r\n+  12.345 KGS\r\n+  12,345 G S\r\n+  12.3-5 G S\r\n"
             "+     /// G S\r\n+\t 12.345 G S\r\n+  12.345 G s\r\n",
             std::vector<ParseOutcome>(11, NotAFrame{})},
            {"noise between frames",
             "\xA0\xA0\r\n+   1.000 G S\r\n  \r\n+   1.001 G U\r\n",
             {NotAFrame{}, reading(1'000'000, 3, g, true, "+   1.000 G S"), NotAFrame{},
              reading(1'001'000, 3, g, false, "+   1.001 G U")}},
        });
}

// Replies and E frames are Ignored by parse_frame, yet detect does not recognize them, unlike the
// replies of MT-SICS and Radwag. A frame with a blank status is a full match all the same, since
// the missing stability does not touch the number or the unit.
TEST(Vibra, Detect) {
    check_detect(Vibra{}, {
                              {"+  12.345 G S", true, true, true, true},
                              {"+  12.345 G  ", true, true, true, true},
                              {"A00", false, false, false, false},
                              {"+  12.345 G E", false, false, false, false},
                          });
}

// The number must end in column 11 or 12: "    12.345 g" ends in column 10 and is refused, as is
// one ending in column 19. The unit may stand at the left or the right edge of its field but not
// float in the middle. A question mark, in either of two columns, means moving. Legends must match
// in upper case, so NET passes and Net does not. raw loses its outer blanks, so the columns can no
// longer be checked from it.
TEST(Ohaus, Frames) {
    check_streams(
        Ohaus{},
        {
            {"stable with a legend",
             "     12.345 g      N\r\n",
             {reading(12'345'000, 3, g, true, "12.345 g      N")}},
            {"moving",
             "     12.345 g     ?\r\n     12.345 g    ?\r\n",
             {reading(12'345'000, 3, g, false, "12.345 g     ?"),
              reading(12'345'000, 3, g, false, "12.345 g    ?")}},
            {"negative, twelve columns, unit flush right",
             "      -1.234    kg \r\n",
             {reading(-1'234'000'000, 3, U::Kilogram, true, "-1.234    kg")}},
            {"every unit and legend",
             "      1.500 kg     NET\r\n        250 mg     G\r\n       1.25 ct     T\r\n"
             "     1.0000 oz     PT\r\n     1.0000 ozt    GROSS\r\n     1.0000 dwt    TARE\r\n"
             "     1.0000 lb     WET WT\r\n     1.0000 lb     WET\r\n     1.0000 lb     WT\r\n",
             {reading(1'500'000'000, 3, U::Kilogram, true, "1.500 kg     NET"),
              reading(250'000, 0, U::Milligram, true, "250 mg     G"),
              reading(250'000, 2, U::Carat, true, "1.25 ct     T"),
              reading(28'349'523, 4, U::Ounce, true, "1.0000 oz     PT"),
              reading(31'103'477, 4, U::TroyOunce, true, "1.0000 ozt    GROSS"),
              reading(1'555'174, 4, U::Pennyweight, true, "1.0000 dwt    TARE"),
              reading(453'592'370, 4, U::Pound, true, "1.0000 lb     WET WT"),
              reading(453'592'370, 4, U::Pound, true, "1.0000 lb     WET"),
              reading(453'592'370, 4, U::Pound, true, "1.0000 lb     WT")}},
            {"not Ohaus",
             "    12.345 g     \r\n             12.345 g     \r\n     12.345   g   \r\n"
             "     12.345 g     Net\r\n     12.345 g1        \r\n     12.345 tl        \r\n"
             "     12.345 g     !\r\n     12,345 g      \r\n     12.345 g\x7F      \r\n"
             "     12.345 g    \xB0 \r\n",
             std::vector<ParseOutcome>(10, NotAFrame{})},
            {"noise between frames",
             "\x02\x03\r\n      1.000 g      \r\nIP\r\n      1.001 g     ?\r\n",
             {NotAFrame{}, reading(1'000'000, 3, g, true, "1.000 g"), NotAFrame{},
              reading(1'001'000, 3, g, false, "1.001 g     ?")}},
        });
}

// The last frame has a readable number and unit, but one blank too few in front. Nothing is set
// for it, where Radwag's detect still gives a weight for a frame outside its usual layout.
TEST(Ohaus, Detect) {
    check_detect(Ohaus{}, {
                              {"     12.345 g      N", true, true, true, true},
                              {"     12.345 g     ?", true, true, true, true},
                              {"    12.345 g      ", false, false, false, false},
                          });
}

// There is no stability mark in this format: a shown unit means stable, a missing one means
// moving. "   +   12.345" is therefore 12'345'000 micrograms, not stable, with grams assumed. The
// sign stands in the fourth column and may be blank; one column further left the frame is refused.
// A blank must separate number and unit, and a TAB does not replace blanks.
TEST(Precisa, Frames) {
    check_streams(
        Precisa{},
        {
            {"stable once the unit is shown",
             "   +   12.345 g\r\n",
             {reading(12'345'000, 3, g, true, "+   12.345 g")}},
            {"moving without a unit",
             "   +   12.345   \r\n",
             {reading(12'345'000, 3, g, false, "+   12.345")}},
            {"negative and blank sign",
             "   -    0.500 g\r\n        0.500 g\r\n",
             {reading(-500'000, 3, g, true, "-    0.500 g"),
              reading(500'000, 3, g, true, "0.500 g")}},
            {"every unit",
             "   +    1.500 kg\r\n   +      250 mg\r\n   +     1.25 ct\r\n   +   1.0000 oz\r\n"
             "   +   1.0000 ozt\r\n   +   1.0000 dwt\r\n   +   1.0000 lb\r\n",
             {reading(1'500'000'000, 3, U::Kilogram, true, "+    1.500 kg"),
              reading(250'000, 0, U::Milligram, true, "+      250 mg"),
              reading(250'000, 2, U::Carat, true, "+     1.25 ct"),
              reading(28'349'523, 4, U::Ounce, true, "+   1.0000 oz"),
              reading(31'103'477, 4, U::TroyOunce, true, "+   1.0000 ozt"),
              reading(1'555'174, 4, U::Pennyweight, true, "+   1.0000 dwt"),
              reading(453'592'370, 4, U::Pound, true, "+   1.0000 lb")}},
            {"not Precisa",
             "  +   12.345 g\r\n   +   12.345 xyz\r\n   +   12.345 gram\r\n   *   12.345 g\r\n"
             "   +   12,345 g\r\n   +   12.345g\r\n   +\t12.345 g\r\n",
             std::vector<ParseOutcome>(7, NotAFrame{})},
            {"noise between frames",
             "PRT\r\n   +    1.000 g\r\n\xC3\xA7\r\n   +    1.001\r\n",
             {NotAFrame{}, reading(1'000'000, 3, g, true, "+    1.000 g"), NotAFrame{},
              reading(1'001'000, 3, g, false, "+    1.001")}},
        });
}

// The unit given to the constructor is used when the frame shows none: 1.25 ct at 200 mg a carat
// is 250'000 micrograms, where the usual grams would give 1'250'000. The assumed unit does not
// make the reading stable, since stability depends on what the scale itself showed.
TEST(Precisa, DefaultUnitWhenNoneIsShown) {
    const Precisa carats(U::Carat);
    EXPECT_EQ(outcomes(carats, "   +     1.25\r\n"),
              std::vector<ParseOutcome>{reading(250'000, 2, U::Carat, false, "+     1.25")});
}

// Without a unit the weight and the format stand but the unit flag is unset, stricter than MT-SICS
// and A&D, which set it for an assumed unit. With a blank sign the frame still gives its weight
// but is not recognized, as a bare number and unit could come from other scales too.
TEST(Precisa, Detect) {
    check_detect(Precisa{}, {
                                {"   +   12.345 g", true, true, true, true},
                                {"   -   12.345", true, true, true, false},
                                {"       12.345 g", true, false, true, true},
                                {"  +   12.345 g", false, false, false, false},
                            });
}

}  // namespace
}  // namespace vost::scale
