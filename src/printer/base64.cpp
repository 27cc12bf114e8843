#include "printer/base64.hpp"

#include <fmt/format.h>

#include <array>

namespace vost::printer {
namespace {

constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto kTable = make_table();

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
    // Padding is part of the canonical form, so the length is always a multiple of four.
    if (text.size() % 4 != 0)
        return std::unexpected(fmt::format("Invalid input length: {}", text.size()));

    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    std::size_t data_length = text.size() - padding;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < data_length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        std::uint8_t value = kTable[c];
        if (value == kInvalid) {
            return std::unexpected(
                c == '=' ? std::string("Invalid padding")
                         : fmt::format("Invalid symbol {}, offset {}.", static_cast<int>(c), i));
        }
        accumulator = (accumulator << 6) | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(accumulator >> bits));
            accumulator &= (1u << bits) - 1;
        }
    }
    // Whatever the last symbol carries beyond the final byte must be zero, or two texts would
    // decode to the same bytes.
    if (bits > 0 && accumulator != 0) {
        return std::unexpected(fmt::format("Invalid last symbol {}, offset {}.",
                                           static_cast<int>(text[data_length - 1]),
                                           data_length - 1));
    }
    return bytes;
}

}  // namespace vost::printer
