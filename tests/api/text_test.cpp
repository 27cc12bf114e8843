// Cutting outside text to a byte budget without leaving half a character for PostgreSQL.

#include <gtest/gtest.h>

#include "text.hpp"

namespace {

TEST(Utf8Prefix, KeepsWholeValidCharactersWithinTheBudget) {
    struct Case {
        const char* what;
        std::string in;
        std::size_t max;
        std::string out;
    };
    const std::string ascii31(31, 'a');
    const std::vector<Case> cases = {
        {"short ASCII unchanged", "desktop-linux", 32, "desktop-linux"},
        {"ASCII cut at the budget", std::string(40, 'x'), 32, std::string(32, 'x')},
        {"two-byte character across the budget", ascii31 + "\xC5\x9F", 32, ascii31},
        {"two-byte character inside the budget", ascii31 + "\xC5\x9F", 33, ascii31 + "\xC5\x9F"},
        {"four-byte character across the budget", std::string(30, 'a') + "\xF0\x9F\x98\x80", 32,
         std::string(30, 'a')},
        {"truncated character at the end", "ab\xE2\x82", 32, "ab"},
        {"stray continuation byte",
         "ab\x80"
         "cd",
         32, "ab"},
        {"overlong form", "ab\xC0\xAF", 32, "ab"},
        {"surrogate", "ab\xED\xA0\x80", 32, "ab"},
        {"beyond U+10FFFF", "ab\xF4\x90\x80\x80", 32, "ab"},
        {"NUL", std::string("ab\0cd", 5), 32, "ab"},
        {"Turkish text", "Kuyumcu Şöğüt", 32, "Kuyumcu Şöğüt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(brenvika::text::utf8_prefix(c.in, c.max), c.out) << c.what;
}

}  // namespace

namespace {

TEST(TurkishText, TitleCaseAndSearchKeyFollowTheTurkishLetters) {
    struct Case {
        const char* in;
        const char* title;
        const char* key;
    };
    const Case cases[] = {
        {"kolye ucu", "Kolye Ucu", "kolye ucu"},
        {"KOLYE UCU", "Kolye Ucu", "kolye ucu"},
        {"  Kolye   Ucu ", "Kolye Ucu", "  kolye   ucu "},
        {"iğne", "İğne", "igne"},
        {"IŞIK", "Işık", "isik"},
        {"İNCİ", "İnci", "inci"},
        {"çeyrek ALTIN", "Çeyrek Altın", "ceyrek altin"},
        {"şÖVALYE yüzük", "Şövalye Yüzük", "sovalye yuzuk"},
        {"âlâ", "Âlâ", "ala"},
        {"", "", ""},
        {" \t ", "", " \t "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(brenvika::text::title_case(c.in), c.title) << c.in;
        EXPECT_EQ(brenvika::text::search_key(c.in), c.key) << c.in;
    }
    EXPECT_EQ(brenvika::text::utf8_length("Şöğüt"), 5u);
}

}  // namespace
