/*
 * Converts between raw bytes and unpadded base64url text through libsodium, sizing each buffer
 * first and cutting it to the real length afterwards.
 */
#include "auth/base64url.hpp"

#include <sodium.h>

#include <algorithm>

namespace brenvika::auth {

std::string base64url_encode(std::string_view bytes) {
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The length includes a terminating NUL: one input byte gives 2 characters and a 3-byte
    // buffer, which the resize below cuts back to 2.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    // libsodium 1.0.18 (Debian 12) decodes every byte from 0x80 up as a base64 digit; this
    // check can go once the decoder refuses them itself.
    if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::nullopt;
    // Decoding never lengthens the text (4 characters give 3 bytes), so its size is enough.
    std::string out(text.size(), '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
        return std::nullopt;
    }
    // Given an end pointer, libsodium reports success even when it stops early: "YQ==" stops at
    // the first "=" and is refused here.
    if (end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

}  // namespace brenvika::auth
