// The HidPos protocol on arbitrary bytes (see protocol_fuzz.hpp).

#include "protocol_fuzz.hpp"
#include "scale/protocol/hid_pos.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vost::scale::HidPos protocol;
    vost::scale::fuzzing::check(protocol, data, size, false);
    return 0;
}
