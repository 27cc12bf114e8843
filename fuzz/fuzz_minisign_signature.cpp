// Signature files of update packages: four lines are refused with a reason or read, and a read
// signature is checked against the input itself with a fixed key (it never matches).

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "shell/update/minisign.hpp"

using namespace vost::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto signature = parse_signature(text);
    if (!signature)
        return 0;
    PublicKey key;
    key.key_id = signature->key_id;
    crypto_sign_ed25519_sk_to_pk(key.key.data(), std::array<std::uint8_t, 64>{}.data());
    if (verify_bytes(key, *signature, std::as_bytes(std::span(data, size))))
        std::abort();
    return 0;
}
