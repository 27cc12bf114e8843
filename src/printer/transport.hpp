#pragma once
// Byte transports to a printer: one is opened per print request, written once, closed and
// dropped. Every call blocks; time limits are parameters so tests can shorten them.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "device/serial_port.hpp"
#include "printer/config.hpp"
#include "printer/net.hpp"

struct libusb_context;
struct libusb_device_handle;

namespace vost::printer::transport {

class PrinterTransport {
  public:
    virtual ~PrinterTransport() = default;  // frees the connection in every case
    virtual std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes) = 0;
    // Ends the exchange politely; cannot fail. Not called after a failed write.
    virtual void close() noexcept = 0;
};

using TransportPtr = std::unique_ptr<PrinterTransport>;

struct TcpTimeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds write{5'000};  // per write call
};

struct TransportOptions {
    TcpTimeouts tcp;
    std::chrono::milliseconds usb_write{2'000};     // the whole bulk transfer
    std::chrono::milliseconds serial_write{5'000};  // per write call
};

class TcpTransport final : public PrinterTransport {
  public:
    // `ip` may carry white space around it and decimal commas; it must be a numeric address.
    static std::expected<std::unique_ptr<TcpTransport>, std::string> open(
        std::string_view ip, std::uint16_t port, const TcpTimeouts& timeouts = {});

    std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes) override;
    void close() noexcept override;

  private:
    explicit TcpTransport(net::UniqueFd socket) : socket_(std::move(socket)) {}
    net::UniqueFd socket_;
};

class UsbTransport final : public PrinterTransport {
  public:
    // The first attached device with these ids; writes go to its first OUT endpoint.
    static std::expected<std::unique_ptr<UsbTransport>, std::string> open(
        std::uint16_t vendor_id, std::uint16_t product_id,
        std::chrono::milliseconds write_timeout = std::chrono::milliseconds(2'000));

    ~UsbTransport() override;
    std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes) override;
    void close() noexcept override {}

    std::uint8_t endpoint() const { return endpoint_; }

  private:
    UsbTransport() = default;
    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    int interface_number_ = -1;  // claimed when >= 0
    std::uint8_t endpoint_ = 0;
    std::chrono::milliseconds write_timeout_{2'000};
};

class SerialTransport final : public PrinterTransport {
  public:
    // `port` must name a terminal device (a character device that takes terminal settings);
    // anything else is refused before a byte is written. 8N1, no flow control.
    static std::expected<std::unique_ptr<SerialTransport>, std::string> open(
        const std::string& port, std::uint32_t baud_rate,
        std::chrono::milliseconds write_timeout = std::chrono::milliseconds(5'000));

    std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes) override;
    void close() noexcept override {}

  private:
    SerialTransport(device::SerialPort port, std::chrono::milliseconds write_timeout)
        : port_(std::move(port)), write_timeout_(write_timeout) {}
    device::SerialPort port_;
    std::chrono::milliseconds write_timeout_;
};

class SystemTransport final : public PrinterTransport {
  public:
    // The system spooler is not served on this platform: always fails.
    static std::expected<std::unique_ptr<SystemTransport>, std::string> open();
    std::expected<void, std::string> write_all(std::span<const std::uint8_t> bytes) override;
    void close() noexcept override {}
};

// The transport the connection names. A "ble" connection is refused: it has its own flow.
std::expected<TransportPtr, std::string> open_transport(const config::ConnectionConfig& connection,
                                                        const TransportOptions& options = {});

}  // namespace vost::printer::transport
