#pragma once
// Access tokens: JWT form (header.payload.signature, base64url), HMAC-SHA256 over the first two
// parts with JWT_SECRET. Only our own header is accepted, so "alg" cannot be chosen by the caller.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace brenvika::auth {

struct TokenClaims {
    std::string user_id;          // "sub"
    std::string company_id;       // "cid"
    std::string role;             // "role"
    std::string session_id;       // "sid"
    std::int64_t issued_at = 0;   // "iat", Unix seconds
    std::int64_t expires_at = 0;  // "exp", Unix seconds
};

enum class TokenError { malformed, bad_signature, expired };

class TokenSigner {
  public:
    explicit TokenSigner(std::string secret);

    std::string sign(const TokenClaims& claims) const;
    // The signature is checked before anything in the payload is believed.
    std::expected<TokenClaims, TokenError> verify(std::string_view token, std::int64_t now) const;

  private:
    std::string mac(std::string_view signing_input) const;  // raw 32 bytes
    std::string secret_;
};

bool looks_like_uuid(std::string_view text);

}  // namespace brenvika::auth
