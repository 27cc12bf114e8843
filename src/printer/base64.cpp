/*
 * Maps each error kind reported by base64_decode to a message text and, on success, copies the
 * decoded bytes into a vector.
 */
#include "printer/base64.hpp"

#include <fmt/format.h>

#include "util/base64.hpp"

namespace vost::printer {

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
    auto decoded = base64_decode(text);
    if (!decoded) {
        const auto& e = decoded.error();
        switch (e.kind) {
            case Base64Error::Kind::Length:
                return std::unexpected(fmt::format("Invalid input length: {}", text.size()));
            case Base64Error::Kind::Padding:
                return std::unexpected(std::string("Invalid padding"));
            case Base64Error::Kind::Symbol:
                // The cast prints the symbol as a number: a '-' appears as 45, not as the
                // character itself.
                return std::unexpected(fmt::format("Invalid symbol {}, offset {}.",
                                                   static_cast<int>(e.symbol), e.offset));
            case Base64Error::Kind::LastSymbol:
                return std::unexpected(fmt::format("Invalid last symbol {}, offset {}.",
                                                   static_cast<int>(e.symbol), e.offset));
        }
    }
    // Dereferencing relies on every error kind having a case that returns; a kind added without
    // one would fall through to here with no value.
    return std::vector<std::uint8_t>(decoded->begin(), decoded->end());
}

}  // namespace vost::printer
