#pragma once
// Text helpers shared by the line protocols of laboratory balances.

#include <cstdint>
#include <span>
#include <string_view>

#include <vector>

#include "util/text.hpp"

namespace vost::scale::line_text {

inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Printable ASCII only; `allow_tab` lets a TAB through, as some balances pad with it.
inline bool is_plain_ascii(std::span<const std::uint8_t> frame, bool allow_tab) {
    for (std::uint8_t b : frame) {
        if (b >= 0x80)
            return false;
        if (b < 0x20 && !(allow_tab && b == '\t'))
            return false;
    }
    return true;
}

// Fixed-column layouts keep their blanks: only the line end goes.
inline std::string_view strip_line_end(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// Pieces between runs of white space.
inline std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i]))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !is_space(text[i]))
            ++i;
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

}  // namespace vost::scale::line_text
