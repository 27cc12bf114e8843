#pragma once
// The error codes of the accounts family (the generic ones are in http/error.hpp).

#include <string>

#include "http/error.hpp"

namespace brenvika::accounts::errors {

using http::ApiError;

ApiError account_not_found();
ApiError note_not_found();
ApiError is_system();
ApiError has_balance();
ApiError not_archived();
ApiError has_transactions(long long count);
ApiError linked();
ApiError partner_self_link();
ApiError partner_not_found();
ApiError partner_not_discoverable();
ApiError partner_already_linked();
ApiError invalid(std::string field, std::string code, std::string message);

}  // namespace brenvika::accounts::errors
