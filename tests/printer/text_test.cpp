#include <gtest/gtest.h>

#include "printer/text.hpp"

TEST(PrinterText, TrimsUnicodeWhiteSpaceAndKeepsEverythingElse) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"\u00a0192.168.1.50\u3000", "192.168.1.50"},
        {"\u2028\u2029\u202f\u205f\u1680\u0085x", "x"},
        {"a b", "a b"},
        {" /dev/ttyUSB0 ", "/dev/ttyUSB0"},
        {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not white space
        {"\xff x \xfe", "\xff x \xfe"},      // stray bytes stay, and stop the trimming
        {" \xc2", "\xc2"},                   // a cut sequence at the end stays
        {"\xe2\x80", "\xe2\x80"},
        {"Yazıcı\u2003", "Yazıcı"},
    };
    for (auto [text, trimmed] : cases) {
        EXPECT_EQ(vost::printer::trim_whitespace(text), trimmed) << text;
    }
}
