#pragma once
// Reads a printer configuration from a request body into the form the service stores: every
// known key checked for type and range, unknown keys dropped. The print commands of the desktop
// read the same shape, so what is refused here could not be printed to either.

#include <expected>
#include <string>
#include <string_view>

#include "http/reply.hpp"

namespace brenvika::printers {

struct PrinterConfigForm {
    std::string id;  // a UUID, lower-cased
    bool is_default = false;
    http::Json config;  // the whole configuration, normalised
};

std::expected<PrinterConfigForm, http::ApiError> read_printer_config(std::string_view body);

}  // namespace brenvika::printers
