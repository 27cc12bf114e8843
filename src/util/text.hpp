#pragma once
// Small text helpers shared by the host's modules.

#include <string>
#include <string_view>

namespace vost {

// True when `text` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD (paths shown as text).
std::string lossy_utf8(std::string_view text);

// `text` without white space at either end, in the Unicode sense (the White_Space property),
// read as UTF-8. Bytes that are not valid UTF-8 are kept as they are, and stop the trimming.
std::string_view trim_whitespace(std::string_view text);

// The value of a hex digit (either case), or -1.
int hex_value(char c);

// A URL query value decoded: "+" is a blank, "%" and two hex digits the byte they give (so that
// UTF-8 text comes back whole); anything else, a stray "%" included, is kept as it is.
std::string percent_decode(std::string_view text);

// True when nothing but white space (Unicode sense) is left after trimming.
inline bool is_blank(std::string_view text) {
    return trim_whitespace(text).empty();
}

}  // namespace vost
