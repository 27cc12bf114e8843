#include <gtest/gtest.h>

#include "printer/base64.hpp"

using vost::printer::decode_base64;

namespace {

struct Case {
    const char* text;
    std::vector<std::uint8_t> bytes;
};

TEST(Base64, DecodesTheCanonicalForm) {
    const std::vector<Case> cases = {
        {"", {}},
        {"AA==", {0x00}},
        {"AAE=", {0x00, 0x01}},
        {"G0AK", {0x1B, 0x40, 0x0A}},
        {"+/+/", {0xFB, 0xFF, 0xBF}},
        {"//79", {0xFF, 0xFE, 0xFD}},
    };
    for (const auto& c : cases) {
        auto decoded = decode_base64(c.text);
        ASSERT_TRUE(decoded.has_value()) << c.text << ": " << decoded.error();
        EXPECT_EQ(*decoded, c.bytes) << c.text;
    }
}

TEST(Base64, RefusesEveryOtherForm) {
    for (const char* text : {
             "AA",        // padding missing
             "AAE",       // padding missing
             "AA=",       // one padding character short
             "AA===",     // one too many
             "AAAA====",  // padding alone
             "A===",      // a lone symbol cannot make a byte
             "=AAA",      // padding first
             "AA=A",      // padding inside
             "G0AK\n",    // line break after
             "G0\nAK",    // line break inside
             " G0AK",     // blank before
             "G0A K",     // blank inside
             "G0-_",      // the URL-safe alphabet
             "AB==",      // stray bits in the last symbol
             "AAF=",      // stray bits in the last symbol
         }) {
        EXPECT_FALSE(decode_base64(text).has_value()) << text;
    }
    std::string with_nul("G0AK\0AAA", 8);
    EXPECT_FALSE(decode_base64(with_nul).has_value());
}

TEST(Base64, ErrorsSayWhatIsWrong) {
    EXPECT_EQ(decode_base64("AAE").error(), "Invalid input length: 3");
    EXPECT_EQ(decode_base64("G0\nA").error(), "Invalid symbol 10, offset 2.");
    EXPECT_EQ(decode_base64("AA=A").error(), "Invalid padding");
    EXPECT_EQ(decode_base64("AB==").error(), "Invalid last symbol 66, offset 1.");
}

}  // namespace
