#pragma once
// The error codes of the company family: the balance PIN and its reset. PIN failures answer 400
// or 403, never 401, so that a wrong PIN never ends the session.

#include "http/error.hpp"

namespace brenvika::company::errors {

using http::ApiError;

ApiError pin_not_set();
ApiError pin_locked();
ApiError wrong_current_pin();
ApiError current_pin_required();
ApiError reset_code_invalid();
ApiError reset_code_exhausted();
ApiError reset_code_expired();
ApiError reset_rate_limited();
ApiError reset_unavailable();

}  // namespace brenvika::company::errors
