#pragma once
// The error codes of the transactions family: the filter of the list and totals, the form of a
// new transaction, and the records asked for by id.

#include <string>

#include "http/error.hpp"

namespace brenvika::transactions::errors {

using http::ApiError;

ApiError transaction_not_found();
ApiError account_not_found();
ApiError type_not_found();
ApiError unknown_type(const std::string& field, const std::string& code);
ApiError invalid_filter(const std::string& field, const std::string& message);
ApiError invalid_transaction(const std::string& field, const std::string& message);
ApiError already_deleted();
ApiError type_not_allowed(const std::string& field, const std::string& code);
ApiError next_week_closed(const std::string& field);

}  // namespace brenvika::transactions::errors
