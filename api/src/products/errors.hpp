#pragma once
// The error codes of the products family: the product dictionary and the labour rates an
// account remembers.

#include <string>

#include "http/error.hpp"

namespace brenvika::products::errors {

using http::ApiError;

ApiError invalid_field(const std::string& field, const std::string& message);
ApiError account_not_found();
ApiError rate_not_found();
ApiError rate_exists();

}  // namespace brenvika::products::errors
