#pragma once
// A scale on a serial port (USB adapters, built-in ports, ptys in tests).

#include <chrono>
#include <expected>
#include <string>

#include "device/serial_port.hpp"
#include "scale/transport/transport.hpp"

namespace vost::scale {

class SerialTransport final : public ScaleTransport {
  public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{100};

    // Opens with the settings (data bits other than 5–7 become 8, stop bits other than 2 become
    // 1), no flow control, exclusive access, DTR raised, then RTS raised if the port allows it.
    static std::expected<SerialTransport, TransportError> open(const std::string& port,
                                                               const SerialSettings& settings);

    std::expected<std::size_t, TransportError> read(std::span<std::uint8_t> buffer,
                                                    std::chrono::milliseconds timeout) override;
    std::expected<void, TransportError> write(std::span<const std::uint8_t> bytes) override;
    // "/dev/ttyUSB0 @ 9600 8N1"
    std::string describe() const override { return description_; }

  private:
    SerialTransport(device::SerialPort port, std::string description)
        : port_(std::move(port)), description_(std::move(description)) {}

    device::SerialPort port_;
    std::string description_;
    std::chrono::milliseconds timeout_ = kDefaultTimeout;
};

// The transports of this computer: serial ports and HID scales.
class SystemTransportFactory final : public TransportFactory {
  public:
    std::expected<std::unique_ptr<ScaleTransport>, TransportError> open_serial(
        const std::string& port, const SerialSettings& settings) const override;
    std::expected<std::unique_ptr<ScaleTransport>, TransportError> open_hid(
        const HidDeviceInfo& device) const override;
    std::vector<device::SerialPortInfo> serial_ports() const override;
    std::vector<HidDeviceInfo> hid_scales() const override;
};

}  // namespace vost::scale
