#pragma once
// The error codes of the printer family (the generic ones are in http/error.hpp).

#include "http/error.hpp"

namespace brenvika::printers::errors {

using http::ApiError;

ApiError printer_not_found();

}  // namespace brenvika::printers::errors
