#pragma once
// One HID point-of-sale scale as the HID listing reports it.

#include <cstdint>
#include <optional>
#include <string>

namespace vost::scale {

struct HidDeviceInfo {
    std::string path;  // system path, invalid UTF-8 replaced
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serial_number;
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    bool operator==(const HidDeviceInfo&) const = default;
};

}  // namespace vost::scale
