// The generic line parser on arbitrary frames: never fails, and every reading can be sent to the
// page as JSON.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "scale/protocol/generic_ascii.hpp"

using namespace vost::scale;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> frame(data, size);
    const GenericAscii protocol(size > 0 ? static_cast<WeightUnit::Value>(data[0] % 8)
                                         : WeightUnit::Gram);
    auto outcome = protocol.parse_frame(frame, "2026-01-01T00:00:00Z");
    if (const auto* reading = std::get_if<Reading>(&outcome)) {
        for (char c : reading->weight.raw)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                std::abort();
        (void)nlohmann::ordered_json(reading->weight).dump();
    }
    auto detected = protocol.detect(frame);
    if (detected.recognized)
        std::abort();  // the generic parser never claims a device
    if (detected.weight)
        (void)nlohmann::ordered_json(*detected.weight).dump();
    return 0;
}
