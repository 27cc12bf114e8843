#pragma once
// The error codes of the workshops family (the generic ones are in http/error.hpp).

#include <string>

#include "http/error.hpp"

namespace brenvika::workshops::errors {

using http::ApiError;

ApiError workshop_not_found();
ApiError movement_not_found();
ApiError still_active();
ApiError carry_forward_kept();
ApiError other_workshop(std::string field);
ApiError week_closed(std::string field);
ApiError invalid(std::string field, std::string code, std::string message);

}  // namespace brenvika::workshops::errors
