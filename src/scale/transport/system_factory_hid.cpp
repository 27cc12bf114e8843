/*
 * Gives the factory its HID half, hiding HidTransport and the listing behind the general transport
 * interface.
 */
#include "platform/log.hpp"
#include "scale/transport/hid.hpp"
#include "scale/transport/serial.hpp"

namespace vost::scale {

std::expected<std::unique_ptr<ScaleTransport>, TransportError> SystemTransportFactory::open_hid(
    const HidDeviceInfo& device) const {
    // No reader is passed, so the default empty one applies and hidapi's own timed read is used.
    auto opened = HidTransport::open(device);
    if (!opened)
        return std::unexpected(opened.error());
    return std::make_unique<HidTransport>(std::move(*opened));
}

std::vector<HidDeviceInfo> SystemTransportFactory::hid_scales() const {
    auto scales = list_hid_scales();
    if (!scales) {
        platform::log_warn("scale.discovery", "HID listesi alınamadı: {}",
                           scales.error().display());
        // Callers cannot tell this from having no scales; only the log shows the difference.
        return {};
    }
    return std::move(*scales);
}

}  // namespace vost::scale
