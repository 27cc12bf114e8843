// The Ohaus protocol on arbitrary bytes (see protocol_fuzz.hpp).

#include "protocol_fuzz.hpp"
#include "scale/protocol/ohaus.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vost::scale::Ohaus protocol;
    vost::scale::fuzzing::check(protocol, data, size, true);
    return 0;
}
