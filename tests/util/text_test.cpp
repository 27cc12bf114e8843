/*
 * Checks the text helpers with tables of input and expected result: UTF-8 validation, lossy
 * repair, trimming and percent-decoding. Malformed input matters as much as good input here, since
 * apart from the validator the helpers return a text for it instead of an error.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/text.hpp"

TEST(Utf8, AcceptsWellFormedAndRefusesTheRest) {
    // The refused sequences sit just outside the rules: ED A0 80 would decode to U+D800 and F4 90
    // 80 80 to U+110000. The embedded NUL needs an explicit length, or the string would end at
    // "a".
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
    // The literal is split because "b" is a hex digit and would otherwise join the \xFF escape.
    // Each bad byte becomes EF BF BD, which is U+FFFD.
    EXPECT_EQ(vost::lossy_utf8("a\xFF"
                               "b\xC3"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_EQ(vost::lossy_utf8("/home/ş"), "/home/ş");
}

TEST(Trim, TrimsUnicodeWhiteSpaceAndKeepsEverythingElse) {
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
        EXPECT_EQ(vost::trim_whitespace(text), trimmed) << text;
    }
}

TEST(PercentDecode, DecodesEscapesAndKeepsTheRest) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A "%" without two hex digits after it stays, and decoding resumes at the next character: in
    // "%+1" the plus still becomes a space, and in "%%41" the second "%" still starts an escape
    // for "A".
    for (const auto& c : std::vector<Case>{{"4%2F0AbCd-e_f", "4/0AbCd-e_f"},
                                           {"a+b", "a b"},
                                           {"%41%6a%6A", "Ajj"},
                                           {"%C3%A7", "ç"},  // UTF-8 comes back whole
                                           {"%E9", "\xe9"},  // a byte, not a code point
                                           {"%zz", "%zz"},
                                           {"%+1", "% 1"},
                                           {"%%41", "%A"},
                                           {"%4", "%4"},
                                           {"%", "%"},
                                           {"", ""}}) {
        EXPECT_EQ(vost::percent_decode(c.in), c.out) << c.in;
    }
}
