#pragma once
// Small text helpers shared by the host's modules.

#include <string>
#include <string_view>

namespace vost {

// True when `text` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD (paths shown as text).
std::string lossy_utf8(std::string_view text);

// `text` without ASCII white space at either end.
std::string_view trim_ascii(std::string_view text);

}  // namespace vost
