#pragma once
// USB point-of-sale scales through hidapi: listing the HID devices of the scale usage page and
// reading their input reports. Scales on this road take no commands.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scale/transport/hid_device.hpp"
#include "scale/transport/transport.hpp"

struct hid_device_;

namespace vost::scale {

// HID usage page of point-of-sale scales.
inline constexpr unsigned short kScaleUsagePage = 0x8D;

// Every HID device on the scale usage page, in the order the system lists them; no device is an
// empty list. Fails only when the HID library cannot start ("hidapi: …").
std::expected<std::vector<HidDeviceInfo>, TransportError> list_hid_scales();

class HidTransport final : public ScaleTransport {
  public:
    // Waits at most `milliseconds` for one report: its length, 0 on time-out, −1 on error.
    using ReportReader = std::function<int(hid_device_* device, unsigned char* data,
                                           std::size_t length, int milliseconds)>;

    // Opens the device by its path, shared with other programs that read it. `reader` replaces
    // hidapi's own timed read where waiting on the device cannot be used (faked devices).
    static std::expected<HidTransport, TransportError> open(const HidDeviceInfo& device,
                                                            ReportReader reader = {});

    HidTransport(HidTransport&&) noexcept = default;
    HidTransport& operator=(HidTransport&&) noexcept = default;
    ~HidTransport() override = default;

    // One report; the time-out in whole milliseconds (at most 2^31 − 1).
    std::expected<std::size_t, TransportError> read(std::span<std::uint8_t> buffer,
                                                    std::chrono::milliseconds timeout) override;
    // Always refused: HID scales take no commands.
    std::expected<void, TransportError> write(std::span<const std::uint8_t> bytes) override;
    // "HID 0A1B:00C5": vendor and product ids in upper-case hexadecimal
    std::string describe() const override { return description_; }

  private:
    struct Closer {
        void operator()(hid_device_* device) const;
    };

    HidTransport(std::unique_ptr<hid_device_, Closer> device, std::string description,
                 ReportReader reader)
        : device_(std::move(device)),
          description_(std::move(description)),
          reader_(std::move(reader)) {}

    std::unique_ptr<hid_device_, Closer> device_;
    std::string description_;
    ReportReader reader_;
};

}  // namespace vost::scale
