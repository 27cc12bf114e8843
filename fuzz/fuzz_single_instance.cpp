// The payload a later copy of the program hands to the first one over the single-instance
// socket: a payload is refused or read into the launch that, written again, gives the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/single_instance.hpp"

using namespace vost::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    auto launch = decode_hand_over(payload);
    if (launch && encode_hand_over(*launch) != payload)
        std::abort();
    return 0;
}
