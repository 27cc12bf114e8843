/*
 * Runs is_valid_utf8 over well-formed, truncated, overlong, surrogate and out-of-range input.
 */
#include <gtest/gtest.h>

#include "text.hpp"

TEST(Utf8, AcceptsWellFormedAndRefusesTheRest) {
    // Strings and not C strings, so the last case can carry a zero byte, which is valid; its
    // length of 3 is explicit.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii", true},
        {"gümüş ağırlık İ", true},
        {"\xF0\x9F\x92\xB0", true},         // U+1F4B0
        {"\xC3", false},                    // truncated
        {"\xC0\xAF", false},                // overlong "/"
        {"\xED\xA0\x80", false},            // surrogate
        {"\xF4\x90\x80\x80", false},        // above U+10FFFF
        {"\xFF", false},
        {std::string("a\0b", 3), true},
    };
    for (const auto& [text, ok] : cases) EXPECT_EQ(vost::is_valid_utf8(text), ok);
}
