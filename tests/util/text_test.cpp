#include <gtest/gtest.h>

#include "util/text.hpp"

TEST(Utf8, AcceptsWellFormedAndRefusesTheRest) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii", true},
        {"gümüş ağırlık İ", true},
        {"\xF0\x9F\x92\xB0", true},   // U+1F4B0
        {"\xC3", false},              // truncated
        {"\xC0\xAF", false},          // overlong "/"
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xFF", false},
        {std::string("a\0b", 3), true},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(vost::is_valid_utf8(text), ok);
}

TEST(Utf8, LossyReplacesEachBadByte) {
    EXPECT_EQ(vost::lossy_utf8("a\xFF"
                               "b\xC3"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(vost::lossy_utf8("/home/ş"), "/home/ş");
}
