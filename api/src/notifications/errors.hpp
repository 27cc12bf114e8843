#pragma once
// The error codes of the notification family (the generic ones are in http/error.hpp).

#include "http/error.hpp"

namespace brenvika::notifications::errors {

using http::ApiError;

ApiError notification_not_found();

}  // namespace brenvika::notifications::errors
