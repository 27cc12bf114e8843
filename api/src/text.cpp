/*
 * Handles text first as bytes and ASCII, then as Turkish letters in UTF-8. The second group walks
 * a string through for_each_char, one character at a time; with_case, search_key and utf8_length
 * rest on that walk, title_case on the two case functions, and search_key on turkish_lower as
 * well. Nothing here depends on the process locale. Only utf8_prefix checks that its bytes are
 * well-formed UTF-8.
 */
#include "text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <utility>

namespace brenvika::text {

// The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
    const auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string to_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Empty text gives true, so a caller that needs content must test for it.
bool is_ascii_alnum(std::string_view s) {
    for (char c : s) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

// Cuts between characters, never inside one, and stops early at a NUL or the first malformed
// sequence. With a limit of 4, "aöö" gives "aö": 3 bytes fit, and the next letter would need 5.
std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes) {
    std::size_t end = 0;
    while (end < s.size()) {
        const auto lead = static_cast<unsigned char>(s[end]);
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
        if (lead >= 0x01 && lead <= 0x7F) {
            len = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            len = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            len = 3;
            lo = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            hi = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            len = 4;
            lo = lead == 0xF0 ? 0x90 : 0x80;
            hi = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        } else {
            break;
        }
        if (end + len > max_bytes || end + len > s.size())
            break;
        bool whole = true;
        for (std::size_t i = 1; i < len; ++i) {
            const auto c = static_cast<unsigned char>(s[end + i]);
            // Only the second byte has a narrowed range; the later ones take the full 80 to BF.
            if (c < (i == 1 ? lo : 0x80) || c > (i == 1 ? hi : 0xBF))
                whole = false;
        }
        if (!whole)
            break;
        end += len;
    }
    return s.substr(0, end);
}

// "%41" becomes 4 * 16 + 1 = 65, the letter A. A "+" stays a plus, and the decoded bytes are not
// checked as UTF-8.
std::optional<std::string> percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both hex digits must exist, so "%4" at the end fails the whole text.
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = hex(s[i + 1]);
        const int lo = hex(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string rfc3339_utc(std::int64_t unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm utc{};
    // gmtime_r fills the caller's own buffer, so threads do not share a result. Its years count
    // from 1900 and its months from 0, hence the additions below.
    gmtime_r(&t, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

}  // namespace brenvika::text

namespace brenvika::text {

namespace {

// Upper and lower case of the letters outside ASCII that Turkish names use.
constexpr std::pair<std::string_view, std::string_view> kTurkishPairs[] = {
    {"İ", "i"}, {"I", "ı"}, {"Ç", "ç"}, {"Ğ", "ğ"}, {"Ö", "ö"},
    {"Ş", "ş"}, {"Ü", "ü"}, {"Â", "â"}, {"Î", "î"}, {"Û", "û"}};

// Judges by the lead byte alone; the bytes that follow are not checked.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    return 2;
}

// Calls `each` with every character (a whole UTF-8 sequence, or a lone byte).
template <typename Each>
void for_each_char(std::string_view s, Each&& each) {
    for (std::size_t i = 0; i < s.size();) {
        // The min keeps a sequence cut off at the end inside the text, and a length of at least 1
        // keeps the loop moving.
        const std::size_t len =
            std::min(sequence_length(static_cast<unsigned char>(s[i])), s.size() - i);
        each(s.substr(i, len));
        i += len;
    }
}

void append_case(std::string& out, std::string_view c, bool upper) {
    for (const auto& [u, l] : kTurkishPairs) {
        if (c == (upper ? l : u)) {
            out += upper ? u : l;
            return;
        }
    }
    if (c.size() == 1 && upper && c[0] >= 'a' && c[0] <= 'z')
        out += static_cast<char>(c[0] - 'a' + 'A');
    else if (c.size() == 1 && !upper && c[0] >= 'A' && c[0] <= 'Z')
        out += static_cast<char>(c[0] - 'A' + 'a');
    else
        out += c;
}

std::string with_case(std::string_view s, bool upper) {
    std::string out;
    out.reserve(s.size());
    for_each_char(s, [&](std::string_view c) { append_case(out, c, upper); });
    return out;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string turkish_lower(std::string_view s) {
    return with_case(s, false);
}

std::string turkish_upper(std::string_view s) {
    return with_case(s, true);
}

// Blanks at the ends vanish and runs between words become one space: " ilker  IŞIK" gives "İlker
// Işık".
std::string title_case(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_blank(s[i]))
            ++i;
        std::size_t end = i;
        while (end < s.size() && !is_blank(s[end]))
            ++end;
        if (end > i) {
            const std::string_view word = s.substr(i, end - i);
            // The first letter may take two bytes, as Ş does, so the word is split after a whole
            // character.
            const std::size_t first =
                std::min(sequence_length(static_cast<unsigned char>(word[0])), word.size());
            if (!out.empty())
                out += ' ';
            out += turkish_upper(word.substr(0, first));
            out += turkish_lower(word.substr(first));
        }
        i = end;
    }
    return out;
}

// Lowering first means the table needs only small letters: "IŞIK" becomes "ışık", then "isik", the
// same key as for "işik".
std::string search_key(std::string_view s) {
    constexpr std::pair<std::string_view, char> kPlain[] = {{"ç", 'c'}, {"ğ", 'g'}, {"ı", 'i'},
                                                            {"ö", 'o'}, {"ş", 's'}, {"ü", 'u'},
                                                            {"â", 'a'}, {"î", 'i'}, {"û", 'u'}};
    std::string out;
    for_each_char(turkish_lower(s), [&](std::string_view c) {
        for (const auto& [marked, plain] : kPlain) {
            if (c == marked) {
                out += plain;
                // Ends the work on this one character; the walk goes on with the next.
                return;
            }
        }
        out += c;
    });
    return out;
}

// Counts characters, not bytes: "Şube" takes 5 bytes and gives 4.
std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    for_each_char(s, [&](std::string_view) { ++n; });
    return n;
}

}  // namespace brenvika::text
