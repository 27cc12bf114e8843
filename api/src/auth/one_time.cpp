/*
 * Makes the random secrets of the sign-in flows and the digests they are stored and compared as,
 * on top of libsodium. The functions that draw random bytes or hash first make sure the library is
 * initialised; CodeKey does this once, in its constructor. A recovery code has to pass through
 * normalise_recovery_code before it is digested, both when issued and when typed, or the two
 * digests will differ.
 */
#include "auth/one_time.hpp"

#include <sodium.h>

#include <cstdint>
#include <stdexcept>

#include "auth/base64url.hpp"

namespace brenvika::auth {

namespace {

constexpr std::string_view kRecoveryAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

std::string hex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex also writes a terminating NUL, so 32 bytes need room for 65 characters; the
    // last is then dropped to leave 64.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

void ensure_sodium() {
    // sodium_init returns 1 when it has already run, so repeated calls are fine and only a
    // negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

}  // namespace

std::string random_token() {
    ensure_sodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    const std::string out =
        base64url_encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
    sodium_memzero(bytes, sizeof bytes);
    return out;
}

std::string random_digits(int count) {
    ensure_sodium();
    std::string out;
    for (int i = 0; i < count; ++i)
        out += static_cast<char>('0' + randombytes_uniform(10));
    return out;
}

std::string random_recovery_code() {
    ensure_sodium();
    std::string out;
    for (int i = 0; i < 10; ++i) {
        if (i == 5)
            out += '-';
        // The alphabet has 31 characters, not a power of two; randombytes_uniform picks among them
        // without the bias a plain remainder would give.
        out += kRecoveryAlphabet[randombytes_uniform(
            static_cast<std::uint32_t>(kRecoveryAlphabet.size()))];
    }
    return out;
}

std::string normalise_recovery_code(std::string_view typed) {
    std::string out;
    for (const char c : typed) {
        // "abcde-fgh23" becomes "ABCDEFGH23". Other characters are kept, so a mistyped one makes
        // the digest differ instead of being passed over.
        if (c == '-' || c == ' ' || c == '\t')
            continue;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

std::string sha256_hex(std::string_view value) {
    ensure_sodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(value.data()), value.size());
    return hex(digest, sizeof digest);
}

bool same_digest(std::string_view a, std::string_view b) {
    // sodium_memcmp reads the same number of bytes from both sides, so unequal lengths must be
    // turned away first.
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

CodeKey::CodeKey(std::string key) : key_(std::move(key)) {
    ensure_sodium();
}

std::string CodeKey::digest(std::string_view purpose, std::string_view value) const {
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key_.data()),
                                key_.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(purpose.data()),
                                  purpose.size());
    // The zero byte marks where the purpose ends; without it "ab" with "c" and "a" with "bc" would
    // give the same digest.
    const unsigned char separator = 0;
    crypto_auth_hmacsha256_update(&state, &separator, 1);
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(value.data()),
                                  value.size());
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&state, mac);
    return hex(mac, sizeof mac);
}

}  // namespace brenvika::auth
