/*
 * Issues and checks signed access tokens. sign joins the fixed header and the encoded claims and
 * appends their MAC; verify walks the same parts back, going from cheap shape checks to the
 * signature, then the payload, then the expiry. The secret is the only state and does not change
 * after construction, and the current time is passed in by the caller.
 */
#include "auth/token.hpp"

#include <sodium.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

#include "auth/base64url.hpp"

namespace brenvika::auth {

namespace {

// Built once on first use. verify compares it byte for byte, so changing this text, even its
// spacing, makes every token issued earlier malformed.
const std::string& encoded_header() {
    static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
    return header;
}

}  // namespace

bool looks_like_uuid(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Hyphens belong at these places in the 8-4-4-4-12 grouping. Only the shape is tested, in
        // either letter case, not the UUID's version.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

TokenSigner::TokenSigner(std::string secret) : secret_(std::move(secret)) {
    // sodium_init returns 1 when the library is already set up, so several signers can be made;
    // only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

std::string TokenSigner::mac(std::string_view signing_input) const {
    crypto_auth_hmacsha256_state state;
    // The init/update/final form is used because it takes a key of any length, while the one-call
    // function wants a fixed 32 bytes.
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret_.data()),
                                secret_.size());
    crypto_auth_hmacsha256_update(
        &state, reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size());
    std::string out(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(out.data()));
    // The state is derived from the secret, so it is wiped before the stack is reused.
    sodium_memzero(&state, sizeof state);
    return out;
}

std::string TokenSigner::sign(const TokenClaims& claims) const {
    const nlohmann::json payload{{"sub", claims.user_id},   {"cid", claims.company_id},
                                 {"role", claims.role},     {"sid", claims.session_id},
                                 {"iat", claims.issued_at}, {"exp", claims.expires_at}};
    std::string input = encoded_header() + "." + base64url_encode(payload.dump());
    const std::string signature = base64url_encode(mac(input));
    return input + "." + signature;
}

std::expected<TokenClaims, TokenError> TokenSigner::verify(std::string_view token,
                                                           std::int64_t now) const {
    // Bounds the work spent on a token before it is hashed or decoded.
    if (token.size() > 4096)
        return std::unexpected(TokenError::malformed);
    const auto first = token.find('.');
    if (first == std::string_view::npos)
        return std::unexpected(TokenError::malformed);
    // Exactly two dots are allowed. By position, in "a.b.c" first is 1 and second is 3: the MAC
    // covers "a.b", the payload is "b" and the signature "c".
    const auto second = token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
        return std::unexpected(TokenError::malformed);
    }
    if (token.substr(0, first) != encoded_header())
        return std::unexpected(TokenError::malformed);

    const auto signature = base64url_decode(token.substr(second + 1));
    // The length must be settled first, as the comparison below reads 32 bytes from both sides.
    // sodium_memcmp takes the same time wherever the bytes differ.
    if (!signature || signature->size() != crypto_auth_hmacsha256_BYTES) {
        return std::unexpected(TokenError::bad_signature);
    }
    const std::string expected = mac(token.substr(0, second));
    if (sodium_memcmp(expected.data(), signature->data(), expected.size()) != 0) {
        return std::unexpected(TokenError::bad_signature);
    }

    const auto payload_text = base64url_decode(token.substr(first + 1, second - first - 1));
    if (!payload_text)
        return std::unexpected(TokenError::malformed);
    // With exceptions switched off, bad JSON comes back as a discarded value.
    const auto payload = nlohmann::json::parse(*payload_text, nullptr, false);
    if (payload.is_discarded() || !payload.is_object())
        return std::unexpected(TokenError::malformed);

    TokenClaims claims;
    const auto text = [&](const char* key, std::string& out) {
        const auto it = payload.find(key);
        if (it == payload.end() || !it->is_string())
            return false;
        out = it->get<std::string>();
        return true;
    };
    const auto number = [&](const char* key, std::int64_t& out) {
        const auto it = payload.find(key);
        if (it == payload.end() || !it->is_number_integer())
            return false;
        out = it->get<std::int64_t>();
        return true;
    };
    // A missing claim, a wrong type or a fraction such as 1.5 for a time is malformed. The role is
    // only required to be a string.
    if (!text("sub", claims.user_id) || !text("cid", claims.company_id) ||
        !text("role", claims.role) || !text("sid", claims.session_id) ||
        !number("iat", claims.issued_at) || !number("exp", claims.expires_at) ||
        !looks_like_uuid(claims.user_id) || !looks_like_uuid(claims.session_id) ||
        !looks_like_uuid(claims.company_id)) {
        return std::unexpected(TokenError::malformed);
    }
    // The expiry second itself is too late: with exp 1000, 999 passes and 1000 does not. Coming
    // last, `expired` is reported only for tokens that were properly signed.
    if (now >= claims.expires_at)
        return std::unexpected(TokenError::expired);
    return claims;
}

}  // namespace brenvika::auth
