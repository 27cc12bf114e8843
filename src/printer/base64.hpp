#pragma once
// The page's base64 bytes, decoded strictly (util/base64.hpp): the page sends the canonical form
// only, so anything else (white space, missing or extra padding, stray bits) is an error rather
// than something to guess at. The messages are the ones the page shows.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vost::printer {

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}  // namespace vost::printer
