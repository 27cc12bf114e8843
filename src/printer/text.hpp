#pragma once
// Text helpers shared by the printer configuration and the transports.

#include <string>
#include <string_view>

namespace vost::printer {

// Removes leading and trailing white space in the Unicode sense (the White_Space property),
// reading the text as UTF-8. Bytes that are not valid UTF-8 are kept as they are.
std::string_view trim_whitespace(std::string_view text);

// True when nothing but white space (Unicode sense) is left after trimming.
inline bool is_blank(std::string_view text) {
    return trim_whitespace(text).empty();
}

}  // namespace vost::printer
