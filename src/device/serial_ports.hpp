#pragma once
// The computer's serial ports, with USB details where the system knows them. Listed for the
// scale and printer pickers; opening goes through SerialPort (serial_port.hpp).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vost::device {

struct UsbPortKind {
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serial_number;  // JSON "serialNo"
    bool operator==(const UsbPortKind&) const = default;
};
struct BluetoothPortKind {
    bool operator==(const BluetoothPortKind&) const = default;
};
struct PciPortKind {
    bool operator==(const PciPortKind&) const = default;
};
struct UnknownPortKind {
    bool operator==(const UnknownPortKind&) const = default;
};

// JSON: internally tagged by "type": "usb" | "bluetooth" | "pci" | "unknown".
using SerialPortKind = std::variant<UsbPortKind, BluetoothPortKind, PciPortKind, UnknownPortKind>;

struct SerialPortInfo {
    std::string name;  // the device path
    SerialPortKind kind = UnknownPortKind{};
    bool operator==(const SerialPortInfo&) const = default;

    // "/dev/cu.x — Maker Model (0403:6001)", "/dev/rfcomm0 — Bluetooth", or the name alone.
    std::string display_label() const;
};

void to_json(nlohmann::ordered_json& j, const SerialPortKind& kind);
void to_json(nlohmann::ordered_json& j, const SerialPortInfo& info);

// A USB id as four upper-case hexadecimal digits ("0403").
std::string usb_id_hex(std::uint16_t id);

namespace serial_ports {

// What the port library reports of one port, before it becomes a SerialPortInfo.
struct PortDescription {
    enum class Transport { Native, Usb, Bluetooth, Pci };
    std::string name;
    Transport transport = Transport::Native;
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serial_number;
};

// USB texts are kept unchanged when they hold a non-blank character, else left out.
SerialPortInfo from_port_info(const PortDescription& port);

// Drops each "/dev/tty.X" that has a "/dev/cu.X" twin (the dial-in side of one device).
std::vector<SerialPortInfo> drop_dial_in_twins(std::vector<SerialPortInfo> ports);

// Every serial port the system lists, or an English error text when enumeration fails.
std::expected<std::vector<SerialPortInfo>, std::string> list();

}  // namespace serial_ports
}  // namespace vost::device
