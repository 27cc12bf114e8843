#pragma once
// Standard base64 with padding, decoded strictly: the page sends bytes in the canonical form
// only, so anything else (white space, missing or extra padding, stray bits) is an error rather
// than something to guess at.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vost::printer {

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}  // namespace vost::printer
