// Access tokens as they arrive in the Authorization header, and payloads signed with the
// service's own key (so the claims reader behind the signature check is reached): a token is
// refused or yields claims that sign back into a token with the same claims. The strict
// base64url reader accepts only the canonical form of what it returns.

#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "auth/base64url.hpp"
#include "auth/token.hpp"

using namespace brenvika::auth;

namespace {

constexpr std::string_view kSecret = "fuzzing-secret-fuzzing-secret-32";
constexpr std::int64_t kNow = 1'750'000'000;

void check(const TokenSigner& signer, std::string_view token) {
    auto claims = signer.verify(token, kNow);
    if (!claims)
        return;
    auto again = signer.verify(signer.sign(*claims), kNow);
    if (!again || again->user_id != claims->user_id || again->company_id != claims->company_id ||
        again->role != claims->role || again->session_id != claims->session_id ||
        again->issued_at != claims->issued_at || again->expires_at != claims->expires_at ||
        claims->expires_at <= kNow)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TokenSigner signer{std::string(kSecret)};
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(signer, bytes);
    if (auto decoded = base64url_decode(bytes); decoded && base64url_encode(*decoded) != bytes)
        std::abort();

    // The input as the payload of a token signed with the service's key.
    std::string input =
        base64url_encode(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url_encode(bytes);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(kSecret.data()),
                                kSecret.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(input.data()),
                                  input.size());
    crypto_auth_hmacsha256_final(&state, mac);
    input +=
        "." + base64url_encode(std::string_view(reinterpret_cast<const char*>(mac), sizeof mac));
    check(signer, input);
    return 0;
}
