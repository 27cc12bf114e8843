#pragma once
// How scale connections and discovery reach devices: an open transport per connection thread,
// opened through a shared factory, so that tests can stand in for real devices.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "device/serial_ports.hpp"
#include "scale/transport/hid_device.hpp"

namespace vost::scale {

struct TransportError {
    enum class Kind {
        Disconnected,  // no such device, or a read failed: the connection reconnects
        Io,            // open or write failures
        Unsupported,   // an operation the transport refuses
    };
    Kind kind;
    std::string text;

    static TransportError disconnected(std::string text) {
        return {Kind::Disconnected, std::move(text)};
    }
    static TransportError io(std::string text) { return {Kind::Io, std::move(text)}; }
    static TransportError unsupported(std::string text) {
        return {Kind::Unsupported, std::move(text)};
    }

    // "cihaz bağlantısı koptu: …", "okuma/yazma hatası: …", "desteklenmiyor: …"
    std::string display() const;
    bool operator==(const TransportError&) const = default;
};

enum class Parity : std::uint8_t { None, Even, Odd };

struct SerialSettings {
    std::uint32_t baud_rate = 9600;
    std::uint8_t data_bits = 8;
    Parity parity = Parity::None;
    std::uint8_t stop_bits = 1;

    // "9600 8N1"
    std::string describe() const;
    // All four keys required; "parity" one of "none", "even", "odd".
    static std::expected<SerialSettings, std::string> from_json(
        const nlohmann::ordered_json& value);
    bool operator==(const SerialSettings&) const = default;
};

std::string_view to_string(Parity parity);
void to_json(nlohmann::ordered_json& j, Parity parity);
// {"baudRate", "dataBits", "parity", "stopBits"}
void to_json(nlohmann::ordered_json& j, const SerialSettings& settings);

// An open device, owned by one thread.
class ScaleTransport {
  public:
    virtual ~ScaleTransport() = default;
    // Waits at most `timeout`; the number of bytes read, 0 when nothing came.
    virtual std::expected<std::size_t, TransportError> read(std::span<std::uint8_t> buffer,
                                                            std::chrono::milliseconds timeout) = 0;
    // Every byte written (and flushed), or an error.
    virtual std::expected<void, TransportError> write(std::span<const std::uint8_t> bytes) = 0;
    virtual std::string describe() const = 0;
};

// Shared by the connection manager and discovery; stateless implementations are thread-safe.
class TransportFactory {
  public:
    virtual ~TransportFactory() = default;
    virtual std::expected<std::unique_ptr<ScaleTransport>, TransportError> open_serial(
        const std::string& port, const SerialSettings& settings) const = 0;
    virtual std::expected<std::unique_ptr<ScaleTransport>, TransportError> open_hid(
        const HidDeviceInfo& device) const = 0;
    // Never fail: problems are logged and answered with an empty list.
    virtual std::vector<device::SerialPortInfo> serial_ports() const = 0;
    virtual std::vector<HidDeviceInfo> hid_scales() const = 0;
};

}  // namespace vost::scale
