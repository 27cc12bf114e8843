#pragma once
// One-time secrets of the sign-in flows: reset codes, reset and verification tokens, recovery
// codes. Only digests are stored. Tokens carry 256 random bits and are found by their SHA-256;
// short codes (six digits, ten characters) are keyed with the service's own secret, so a copy of
// the database alone cannot test guesses, and are compared in constant time.

#include <string>
#include <string_view>

namespace brenvika::auth {

// 32 random bytes, base64url without padding (43 characters).
std::string random_token();
// `count` decimal digits, each uniform.
std::string random_digits(int count);
// Ten characters of an alphabet without look-alikes, as "XXXXX-XXXXX".
std::string random_recovery_code();
// What a typed recovery code is compared as: blanks and hyphens dropped, letters upper-cased.
std::string normalise_recovery_code(std::string_view typed);

std::string sha256_hex(std::string_view value);
// Constant time in the length of the shorter text; different lengths never match.
bool same_digest(std::string_view a, std::string_view b);

class CodeKey {
  public:
    explicit CodeKey(std::string key);
    // HMAC-SHA256 over the purpose and the value, hexadecimal.
    std::string digest(std::string_view purpose, std::string_view value) const;

  private:
    std::string key_;
};

}  // namespace brenvika::auth
