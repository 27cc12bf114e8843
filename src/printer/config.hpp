#pragma once
// The printer configuration the page sends with every print call, read strictly from its JSON,
// and the USB device record that discovery writes back. Nothing here is stored.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace vost::printer::config {

using Json = nlohmann::json;

enum class PaperPreset { Mm58, Mm80, Mm80High, Mm72, Custom };

struct CustomPaper {
    std::uint32_t paper_mm = 0;
    std::uint32_t dpi = 0;
};

struct UsbConnection {
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
};

struct SerialConnection {
    std::string port;  // the device path, used exactly as configured
    std::uint32_t baud_rate = 0;
};

struct TcpConnection {
    std::string ip;
    std::uint16_t port = 0;
};

struct SystemConnection {
    std::string name;
};

struct BleConnection {
    std::string device_id;
    std::optional<std::string> device_name;
    std::string service_uuid;
    std::string characteristic_uuid;
};

// Tagged by the JSON key "type": "usb", "serial", "tcp", "system" or "ble".
using ConnectionConfig =
    std::variant<UsbConnection, SerialConnection, TcpConnection, SystemConnection, BleConnection>;

struct PrinterConfig {
    std::string id;
    std::string name;
    ConnectionConfig connection;
    std::optional<std::uint8_t> codepage;
    PaperPreset paper_preset = PaperPreset::Mm80;
    std::optional<CustomPaper> custom_paper;
    std::uint32_t dot_width = 0;
    bool auto_cut = false;
    bool is_default = false;
    std::string created_at;
};

// Reads a configuration: unknown keys are ignored, null in an optional field means absent; a
// missing required key, a wrong JSON type, a fraction or a number out of range is refused with
// a text that names the key path (e.g. "connection.port: expected an unsigned 16-bit integer,
// found 70000").
std::expected<PrinterConfig, std::string> read_printer_config(const Json& json);
std::expected<ConnectionConfig, std::string> read_connection_config(const Json& json);

// The command table's reader for a `PrinterConfig` argument: a refused configuration is an
// argument error, so the body never runs with one.
std::expected<PrinterConfig, std::string> parse_command_arg(const nlohmann::ordered_json& json,
                                                            std::type_identity<PrinterConfig>);

// The "type" tag of a connection ("usb", "serial", "tcp", "system", "ble").
std::string_view connection_kind(const ConnectionConfig& connection);

// One USB device found by discovery; written only.
struct UsbDevice {
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serial;

    friend bool operator==(const UsbDevice&, const UsbDevice&) = default;
};

// "vendorId", "productId", and "manufacturer", "product", "serial" only when present (an
// absent text leaves its key out rather than writing null).
void to_json(Json& json, const UsbDevice& device);
void to_json(nlohmann::ordered_json& json, const UsbDevice& device);

}  // namespace vost::printer::config
