#pragma once
// Reading the list and totals filter from a query string: every value checked here (ids, codes,
// numbers, calendar dates), so that SQL only ever sees well-formed parameters.

#include <expected>
#include <map>
#include <string>

#include "http/error.hpp"
#include "transactions/service.hpp"

namespace brenvika::transactions {

bool is_uuid(std::string_view text);

// `paged`: the list's limit, offset and known_total are read too.
std::expected<ListQuery, http::ApiError> read_query(
    const std::multimap<std::string, std::string>& query, bool paged);

}  // namespace brenvika::transactions
