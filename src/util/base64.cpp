/*
 * Converts bytes to base64 text and back. Encoding cuts each group of three bytes into four 6-bit
 * indexes into kAlphabet; decoding looks each character up in a reverse table, built from the same
 * alphabet at compile time, and collects bits until a byte is full. The decoder stops at the first
 * fault and returns no partial result.
 */
#include "util/base64.hpp"

#include <array>
#include <cstdint>

namespace vost {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Symbol values run from 0 to 63, so this one cannot be mistaken for a symbol.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto kTable = make_table();

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Four characters per started group of three: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    auto at = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
    };
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        for (int shift : {18, 12, 6, 0})
            out.push_back(kAlphabet[(v >> shift) & 63]);
    }
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        // One or two bytes are left and zero bits fill the rest: "M" becomes "TQ==" and "Ma"
        // becomes "TWE=".
        std::uint32_t v = at(i) << 16;
        if (rest == 2)
            v |= at(i + 1) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::expected<std::string, Base64Error> base64_decode(std::string_view text) {
    using Kind = Base64Error::Kind;
    if (text.size() % 4 != 0)
        return std::unexpected(Base64Error{Kind::Length});
    std::size_t padding = 0;
    // Stops at two, so a third "=" stays in the data and is reported as Padding by the lookup
    // below.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    const std::size_t data_length = text.size() - padding;

    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < data_length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::uint8_t value = kTable[c];
        if (value == kInvalid)
            return std::unexpected(Base64Error{c == '=' ? Kind::Padding : Kind::Symbol, i, c});
        accumulator = (accumulator << 6) | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>(accumulator >> bits));
            // Drops the bits just written out. Over four symbols the leftover goes 6, 4, 2, 0, so
            // the accumulator stays small.
            accumulator &= (1u << bits) - 1;
        }
    }
    // Leftover bits must be zero: "TR==" leaves 0001 and is refused at "R", since "TQ==" is the
    // text for the same byte. Leftover bits imply at least two data symbols, so data_length - 1
    // does not wrap.
    if (bits > 0 && accumulator != 0) {
        const std::size_t last = data_length - 1;
        return std::unexpected(
            Base64Error{Kind::LastSymbol, last, static_cast<unsigned char>(text[last])});
    }
    return bytes;
}

}  // namespace vost
