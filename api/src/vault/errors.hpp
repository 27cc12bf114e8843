#pragma once
// The error codes of the vault family: the year and the trend period asked for.

#include <string>

#include "http/error.hpp"

namespace brenvika::vault::errors {

http::ApiError invalid_year();
http::ApiError invalid_period();

}  // namespace brenvika::vault::errors
