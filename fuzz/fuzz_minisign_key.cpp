// The update key, as a key file and as the configured base64 form of it, and the strict base64
// reader under both: what it accepts is exactly the canonical encoding of what it returns.

#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/update/minisign.hpp"

using namespace vost::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)parse_public_key_file(text);
    (void)parse_public_key_setting(text);
    auto bytes = decode_base64_strict(text);
    if (!bytes)
        return 0;
    std::string again(sodium_base64_ENCODED_LEN(bytes->size(), sodium_base64_VARIANT_ORIGINAL),
                      '\0');
    sodium_bin2base64(again.data(), again.size(),
                      reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(),
                      sodium_base64_VARIANT_ORIGINAL);
    again.resize(again.size() - 1);
    if (again != text)
        std::abort();
    return 0;
}
