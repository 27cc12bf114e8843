/*
 * Lists the serial ports through libserialport and turns them into values for labels and JSON.
 * Each library entry is first copied into a PortDescription, which from_port_info converts to a
 * SerialPortInfo whose variant holds the details of its transport; drop_dial_in_twins then filters
 * the finished list. Because the copies own their texts, the library's list can be freed before
 * the result is returned. The conversion and the filter touch no hardware and work on hand-made
 * input too.
 */
#include "device/serial_ports.hpp"

#include <fmt/format.h>
#include <libserialport.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>

namespace vost::device {
namespace {

// Joins several lambdas into one visitor for std::visit. Where a lambda names the exact type and
// another takes auto, the exact one wins, so the auto lambda serves the remaining kinds.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The fixed list of blanks also works for negative char values, such as UTF-8 bytes, which
// std::isspace must not be given unconverted.
bool has_non_blank(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
    });
}

std::optional<std::string> kept_text(const std::optional<std::string>& text) {
    if (text && has_non_blank(*text))
        return text;
    return std::nullopt;
}

// Copies a C string owned by the library; null becomes an empty optional, since building a
// std::string from null is undefined.
std::optional<std::string> library_text(const char* text) {
    if (!text)
        return std::nullopt;
    return std::string(text);
}

// libserialport knows no PCI transport; sysfs tells it for ports on a PCI card.
bool is_pci_port(const std::string& name) {
    constexpr std::string_view dev = "/dev/";
    if (!name.starts_with(dev))
        return false;
    std::error_code ec;
    // For "/dev/ttyS4" this resolves the link /sys/class/tty/ttyS4/device/subsystem, whose target
    // ends in the bus name. A path that does not exist, as on a system without sysfs, sets the
    // error code and gives false instead of throwing.
    auto subsystem = std::filesystem::canonical(
        std::filesystem::path("/sys/class/tty") / name.substr(dev.size()) / "device/subsystem", ec);
    return !ec && subsystem.filename() == "pci";
}

}  // namespace

std::string usb_id_hex(std::uint16_t id) {
    return fmt::format("{:04X}", id);
}

std::string SerialPortInfo::display_label() const {
    return std::visit(
        Overloaded{
            [&](const UsbPortKind& usb) {
                std::string who;
                if (usb.manufacturer)
                    who = *usb.manufacturer;
                // The space goes in only after a manufacturer: "Maker" and "Model" give "Maker
                // Model", a product alone gives "Model".
                if (usb.product)
                    who += (who.empty() ? "" : " ") + *usb.product;
                if (!usb.manufacturer && !usb.product)
                    who = "USB";
                return fmt::format("{} — {} ({}:{})", name, who, usb_id_hex(usb.vid),
                                   usb_id_hex(usb.pid));
            },
            [&](const BluetoothPortKind&) { return fmt::format("{} — Bluetooth", name); },
            [&](const auto&) { return name; },
        },
        kind);
}

void to_json(nlohmann::ordered_json& j, const SerialPortKind& kind) {
    j = std::visit(
        Overloaded{
            [](const UsbPortKind& usb) {
                // The ids go out as plain numbers, so 0403 in the label is 1027 here. Absent texts
                // leave their key out rather than writing null.
                nlohmann::ordered_json o{{"type", "usb"}, {"vid", usb.vid}, {"pid", usb.pid}};
                if (usb.manufacturer)
                    o["manufacturer"] = *usb.manufacturer;
                if (usb.product)
                    o["product"] = *usb.product;
                if (usb.serial_number)
                    o["serialNo"] = *usb.serial_number;
                return o;
            },
            [](const BluetoothPortKind&) {
                return nlohmann::ordered_json{{"type", "bluetooth"}};
            },
            [](const PciPortKind&) {
                return nlohmann::ordered_json{{"type", "pci"}};
            },
            [](const UnknownPortKind&) {
                return nlohmann::ordered_json{{"type", "unknown"}};
            },
        },
        kind);
}

void to_json(nlohmann::ordered_json& j, const SerialPortInfo& info) {
    // The kind is converted by the overload above, found because the variant's type arguments live
    // in this namespace.
    j = nlohmann::ordered_json{{"name", info.name}, {"kind", info.kind}};
}

namespace serial_ports {

SerialPortInfo from_port_info(const PortDescription& port) {
    SerialPortInfo info{port.name, UnknownPortKind{}};
    switch (port.transport) {
        case PortDescription::Transport::Usb:
            info.kind = UsbPortKind{port.vid, port.pid, kept_text(port.manufacturer),
                                    kept_text(port.product), kept_text(port.serial_number)};
            break;
        case PortDescription::Transport::Bluetooth:
            info.kind = BluetoothPortKind{};
            break;
        case PortDescription::Transport::Pci:
            info.kind = PciPortKind{};
            break;
        case PortDescription::Transport::Native:
            // A native port keeps the UnknownPortKind set at the start.
            break;
    }
    return info;
}

std::vector<SerialPortInfo> drop_dial_in_twins(std::vector<SerialPortInfo> ports) {
    constexpr std::string_view cu = "/dev/cu.";
    constexpr std::string_view tty = "/dev/tty.";
    // Holds the names after "/dev/cu.", collected in a full pass first so that the order of the
    // list does not matter. std::less<> allows lookup by string_view without a temporary string.
    std::set<std::string, std::less<>> callout;
    for (const auto& p : ports)
        if (p.name.starts_with(cu))
            callout.insert(p.name.substr(cu.size()));
    // "/dev/tty.x" goes when "x" is in the set and stays without a twin. Linux names such as
    // "/dev/ttyUSB0" lack the dot and never match.
    std::erase_if(ports, [&](const SerialPortInfo& p) {
        return p.name.starts_with(tty) &&
               callout.contains(std::string_view(p.name).substr(tty.size()));
    });
    return ports;
}

std::expected<std::vector<SerialPortInfo>, std::string> list() {
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) {
        // The library allocates this text, so it is copied into the message before being freed.
        char* text = sp_last_error_message();
        std::string message = fmt::format("serial port enumeration failed: {}", text ? text : "");
        sp_free_error_message(text);
        return std::unexpected(message);
    }
    std::vector<SerialPortInfo> out;
    // The array ends with a null pointer; no count is given.
    for (sp_port** it = ports; it && *it; ++it) {
        sp_port* port = *it;
        PortDescription d;
        d.name = sp_get_port_name(port);
        switch (sp_get_port_transport(port)) {
            case SP_TRANSPORT_USB: {
                d.transport = PortDescription::Transport::Usb;
                // Both ids start at 0, and the call's result is not checked, so ids the library
                // cannot tell stay 0.
                int vid = 0, pid = 0;
                sp_get_port_usb_vid_pid(port, &vid, &pid);
                d.vid = static_cast<std::uint16_t>(vid);
                d.pid = static_cast<std::uint16_t>(pid);
                d.manufacturer = library_text(sp_get_port_usb_manufacturer(port));
                d.product = library_text(sp_get_port_usb_product(port));
                d.serial_number = library_text(sp_get_port_usb_serial(port));
                break;
            }
            case SP_TRANSPORT_BLUETOOTH:
                d.transport = PortDescription::Transport::Bluetooth;
                break;
            default:
                // Reached for ports the library reports as native, so the sysfs lookup is spared
                // for USB and Bluetooth.
                if (is_pci_port(d.name))
                    d.transport = PortDescription::Transport::Pci;
                break;
        }
        out.push_back(from_port_info(d));
    }
    // Frees the port entries and their texts too, so it must come after the loop has copied
    // everything.
    sp_free_port_list(ports);
    return drop_dial_in_twins(std::move(out));
}

}  // namespace serial_ports
}  // namespace vost::device
