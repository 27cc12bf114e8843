#pragma once
// Small text helpers shared by the service.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brenvika::text {

std::string_view trim(std::string_view s);
std::string to_lower(std::string_view s);  // ASCII letters only
bool is_ascii_alnum(std::string_view s);
// Percent-decodes one path segment; nullopt for a malformed escape.
std::optional<std::string> percent_decode(std::string_view s);
// RFC 3339 in UTC with a "Z", from Unix seconds.
std::string rfc3339_utc(std::int64_t unix_seconds);

}  // namespace brenvika::text
