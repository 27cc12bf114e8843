#pragma once
// What the printer settings screen can find: USB devices, serial ports and network printers
// (a connection test, and a sweep of a /24). Discovery only lists; nothing is stored.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/config.hpp"

namespace vost::printer::discovery {

struct DiscoveredNetworkPrinter {
    std::string ip;
    std::uint16_t port = 0;

    friend bool operator==(const DiscoveredNetworkPrinter&,
                           const DiscoveredNetworkPrinter&) = default;
};

// "ip", "port".
void to_json(nlohmann::ordered_json& json, const DiscoveredNetworkPrinter& printer);

inline constexpr std::uint16_t kDefaultPrinterPort = 9100;

// Every attached USB device (strings where the device gives them, duplicates dropped), likely
// printers first; an error text only when the USB library cannot list devices.
std::expected<std::vector<config::UsbDevice>, std::string> discover_usb();

// A receipt printer maker's vendor id, or a printer word in the maker's or product's name.
bool is_likely_printer(const config::UsbDevice& device);

// The serial device names the system lists, in its order.
std::expected<std::vector<std::string>, std::string> list_serial_ports();

// Whether a TCP connection to the printer can be made; every problem is false. Nothing is sent.
bool test_tcp(std::string_view ip, std::uint16_t port,
              std::chrono::milliseconds timeout = std::chrono::seconds(5));

// "{subnet}.{host}:{port}" when it accepts a connection within `timeout`.
std::optional<DiscoveredNetworkPrinter> probe_printer_host(std::string_view subnet,
                                                           std::uint8_t host, std::uint16_t port,
                                                           std::chrono::milliseconds timeout);

struct SweepOptions {
    std::chrono::milliseconds timeout{200};  // per host, from its own connect
    std::size_t in_flight = 64;
};

// The hosts 1 to 254 of `subnet` (as typed, untrimmed) that accept a connection on `port`, in
// ascending order: what probing them one after another finds, but with several connects
// waiting at once so that silent hosts do not add up.
std::vector<DiscoveredNetworkPrinter> sweep_network(std::string_view subnet, std::uint16_t port,
                                                    const SweepOptions& options = {});

}  // namespace vost::printer::discovery
