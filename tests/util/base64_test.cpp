/*
 * Checks that encoding and decoding are inverse for short inputs, and that the decoder refuses
 * non-canonical text with the kind and position of the fault.
 */
#include <gtest/gtest.h>

#include "util/base64.hpp"

namespace vost {
namespace {

TEST(Base64, EveryLengthRoundTrips) {
    // Lengths 0 to 5 cover each remainder modulo 3, hence each amount of padding.
    for (std::string text :
         {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
          std::string("abcd"), std::string("abcde"), std::string("\xff\x00\x10", 3)}) {
        auto back = base64_decode(base64_encode(text));
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, text);
    }
    EXPECT_EQ(base64_encode("ab"), "YWI=");
}

TEST(Base64, NamesWhatMakesATextNotCanonical) {
    using Kind = Base64Error::Kind;
    struct Case {
        const char* text;
        Kind kind;
        std::size_t offset;
    };
    // Unused low bits must be zero: in "AB==" B is 000001, but its last four bits carry no data,
    // so offset 1 is reported.
    const Case cases[] = {
        {"AAE", Kind::Length, 0},      {"A===", Kind::Padding, 1},    {"AA=A", Kind::Padding, 2},
        {"====", Kind::Padding, 0},    {"G0-_", Kind::Symbol, 2},     {"G0\nA", Kind::Symbol, 2},
        {"AB==", Kind::LastSymbol, 1}, {"AAF=", Kind::LastSymbol, 2},
    };
    for (const auto& c : cases) {
        auto decoded = base64_decode(c.text);
        ASSERT_FALSE(decoded) << c.text;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.text;
        // The offset is not compared for a length error.
        if (c.kind != Kind::Length) {
            EXPECT_EQ(decoded.error().offset, c.offset) << c.text;
        }
    }
}

}  // namespace
}  // namespace vost
