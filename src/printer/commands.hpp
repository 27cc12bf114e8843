#pragma once
// What every print call runs before it touches a device, and the texts the test page prints.

#include <expected>
#include <string>

#include "printer/config.hpp"

namespace vost::printer::commands {

// The first failing rule's Turkish message, as the page shows it.
std::expected<void, std::string> validate_print_config(const config::PrinterConfig& config);

// "58mm Standart", "80mm @ 203 DPI", "Özel", …
std::string paper_label(const config::PrinterConfig& config);

// "192.168.1.50:9100", "USB 04B8:0202", "/dev/ttyUSB0 @ 9600 baud", …
std::string connection_label(const config::PrinterConfig& config);

}  // namespace vost::printer::commands
