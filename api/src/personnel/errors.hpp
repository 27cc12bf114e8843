#pragma once
// The error codes of the staff family (the generic ones are in http/error.hpp).

#include <string>

#include "http/error.hpp"

namespace brenvika::personnel::errors {

using http::ApiError;

ApiError member_not_found();
ApiError entry_not_found();
// A 400 naming the field, as the body reader's own faults do.
ApiError invalid(std::string field, std::string code, std::string message);

}  // namespace brenvika::personnel::errors
