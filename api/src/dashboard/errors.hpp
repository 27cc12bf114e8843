#pragma once
// The error codes of the dashboard family: the day count and the category of the day nets.

#include "http/error.hpp"

namespace brenvika::dashboard::errors {

http::ApiError invalid_days();
http::ApiError invalid_category();

}  // namespace brenvika::dashboard::errors
