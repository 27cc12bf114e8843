#pragma once
// The printing commands the page calls, what every print call runs before it touches a device,
// and the texts the test page prints. Each call stands alone: nothing is kept between calls.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_table.hpp"
#include "printer/ble.hpp"
#include "printer/config.hpp"
#include "printer/discovery.hpp"
#include "printer/transport.hpp"

namespace vost::printer::commands {

// The first failing rule's Turkish message, as the page shows it.
std::expected<void, std::string> validate_print_config(const config::PrinterConfig& config);

// "58mm Standart", "80mm @ 203 DPI", "Özel", …
std::string paper_label(const config::PrinterConfig& config);

// "192.168.1.50:9100", "USB 04B8:0202", "/dev/ttyUSB0 @ 9600 baud", …
std::string connection_label(const config::PrinterConfig& config);

// Time limits of the send road; tests shorten them.
struct SendOptions {
    transport::TransportOptions transport;
    ble::BleTimings ble;
};

// Bluetooth LE printers through their own flow, every other kind through a transport opened,
// written once and dropped.
std::expected<void, std::string> send_to_printer(const config::PrinterConfig& config,
                                                 std::span<const std::uint8_t> bytes,
                                                 const SendOptions& options = {});

// "print_raw_escpos": validation first, then decoding; empty bytes never open a connection.
std::expected<void, std::string> print_raw_escpos(std::string_view base64_escpos,
                                                  const config::PrinterConfig& config,
                                                  const SendOptions& options = {});

// "print_test_page".
std::expected<void, std::string> print_test_page(const config::PrinterConfig& config,
                                                 const SendOptions& options = {});

// "print_raw_escpos_mock": decodes (so bad base64 is still refused), optionally keeps the bytes
// in "vost_raw_escpos.bin" in a private per-user folder of the temporary directory, and hands
// the text back unchanged.
std::expected<std::string, std::string> print_raw_escpos_mock(std::string base64_escpos,
                                                              bool write_file);
std::expected<std::string, std::string> print_raw_escpos_mock(
    std::string base64_escpos, bool write_file, const std::filesystem::path& temp_dir);

// Where the mock keeps its bytes below `temp_dir`.
std::filesystem::path raw_dump_path(const std::filesystem::path& temp_dir);

// "test_tcp_connection".
bool test_tcp_connection(std::string_view ip, std::uint16_t port);

// "discover_network_printers": port 9100 when none is given.
std::vector<discovery::DiscoveredNetworkPrinter> discover_network_printers(
    std::string_view subnet, std::optional<std::uint16_t> port);

// "discover_usb_printers".
std::expected<std::vector<config::UsbDevice>, std::string> discover_usb_printers();

// "list_serial_ports".
std::expected<std::vector<std::string>, std::string> list_serial_ports();

// "discover_ble_printers": a scan of 5 s.
std::expected<std::vector<ble::BleDevice>, std::string> discover_ble_printers();

}  // namespace vost::printer::commands

namespace vost::printer {

// The printing commands; each call stands alone.
void register_printer_commands(platform::CommandTable& table);

}  // namespace vost::printer
