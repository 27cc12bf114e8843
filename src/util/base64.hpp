#pragma once
// Standard base64 (RFC 4648, "+/" alphabet) with "=" padding. Decoding is strict: only the
// canonical text of some bytes is accepted, so two different texts never stand for the same bytes.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vost {

std::string base64_encode(std::string_view bytes);

// Why a text is not canonical base64; each caller words it for its own readers.
struct Base64Error {
    enum class Kind {
        Length,      // not a multiple of four
        Padding,     // "=" where data belongs (more than two, or inside the text)
        Symbol,      // a character outside the alphabet
        LastSymbol,  // the last data symbol carries bits beyond the last byte
    };
    Kind kind;
    std::size_t offset = 0;  // of the offending character (not for Length)
    unsigned char symbol = 0;
};

std::expected<std::string, Base64Error> base64_decode(std::string_view text);

}  // namespace vost
