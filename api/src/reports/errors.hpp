#pragma once
// The error codes of the reports family.

#include <string>

#include "http/error.hpp"

namespace brenvika::reports::errors {

http::ApiError invalid_date(const char* field);
http::ApiError invalid_account_id();
http::ApiError account_not_found();
http::ApiError drive_not_connected();
http::ApiError drive_export_failed();

}  // namespace brenvika::reports::errors
