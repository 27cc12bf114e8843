#include "scale/transport/serial.hpp"

namespace vost::scale {

// HID scales are reached through hidapi; until that transport is linked in, the factory lists
// none and refuses to open one.
std::expected<std::unique_ptr<ScaleTransport>, TransportError> SystemTransportFactory::open_hid(
    const HidDeviceInfo&) const {
    return std::unexpected(TransportError::unsupported("HID"));
}

std::vector<HidDeviceInfo> SystemTransportFactory::hid_scales() const {
    return {};
}

}  // namespace vost::scale
