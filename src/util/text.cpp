/*
 * Checks, repairs, trims and decodes text held as bytes. sequence_length judges one UTF-8 sequence
 * for is_valid_utf8 and lossy_utf8, which step through the text by its result. Trimming goes
 * through decode_first instead, because it also needs the code point to test for white space.
 * Malformed input is answered by the return values: 0, nullopt, false or -1.
 */
#include "util/text.hpp"

#include <cstdint>
#include <optional>

namespace vost {

namespace {

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // The run of typographic spaces; the zero-width space 0x200B lies just outside it and
            // is not trimmed.
            return c >= 0x2000 && c <= 0x200A;
    }
}

struct Decoded {
    char32_t code;
    std::size_t length;
};

// Decodes the UTF-8 sequence at the start of `text`; nullopt when it is not well formed.
std::optional<Decoded> decode_first(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return Decoded{lead, 1};
    // The high bits of the lead byte give the length. Bytes 0x80 to 0xBF only continue a sequence,
    // so they get 0 and are refused.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length)
        return std::nullopt;
    // Removes the length marker from the lead: for three bytes 0x7F >> 3 is 0x0F, which keeps the
    // four payload bits.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return std::nullopt;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length: the lowest code that needs that many bytes. C0 AF would give 0x2F, below
    // 0x80, and is refused as overlong.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{code, length};
}

// Length of the white-space character that ends `text`, or 0.
std::size_t trailing_space_length(std::string_view text) {
    // A UTF-8 sequence is at most 4 bytes; find where the last one starts.
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        auto tail = text.substr(text.size() - length);
        // A continuation byte, so the start of the character lies further left.
        if ((static_cast<std::uint8_t>(tail[0]) & 0xC0) == 0x80)
            continue;
        auto decoded = decode_first(tail);
        // The sequence must reach the very end of the text. In a blank followed by a stray 0x80
        // the tail is two bytes but the blank decodes as one, so nothing is trimmed.
        return decoded && decoded->length == length && is_white_space(decoded->code) ? length : 0;
    }
    return 0;
}

}  // namespace

namespace {

// Length of the well-formed UTF-8 sequence at `p`, or 0 when there is none.
std::size_t sequence_length(const unsigned char* p, const unsigned char* end) {
    // Reads the first byte before any bounds check, so callers must pass p < end.
    unsigned char c = *p;
    if (c < 0x80)
        return 1;
    int length;
    char32_t code;
    char32_t minimum;
    if ((c & 0xE0) == 0xC0) {
        length = 2, code = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, code = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, code = c & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed, and its missing bytes are not
    // read.
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Also catches the leads 0xF5 to 0xF7, which pass the mask above: 5 << 18 is already 0x140000.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return static_cast<std::size_t>(length);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        std::size_t n = sequence_length(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

std::string lossy_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        std::size_t n = sequence_length(p, end);
        if (n == 0) {
            // One mark per byte, not per broken sequence: a text ending in E2 82 gets two. Moving
            // on by a single byte lets a good sequence right behind a bad byte survive.
            out += "\xEF\xBF\xBD";
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
        }
    }
    return out;
}

std::string_view trim_whitespace(std::string_view text) {
    // An all-blank text ends up empty here, and decode_first then returns nullopt, which ends the
    // loop.
    while (auto decoded = decode_first(text)) {
        if (!is_white_space(decoded->code))
            break;
        text.remove_prefix(decoded->length);
    }
    while (std::size_t length = trailing_space_length(text))
        text.remove_suffix(length);
    // Still a view into the caller's bytes, so it must not outlive them.
    return text;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // Both digits must exist, so "%4" at the end of the text stays as it is. "%C5%9F"
            // gives the two bytes of "ş".
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            // Steps over the digits so that the result is not decoded twice: "%2541" gives "%41"
            // and "%2B" gives a plus sign, not a blank.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vost
