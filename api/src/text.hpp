#pragma once
// Small text helpers shared by the service.

#include <cstddef>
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
// The longest prefix of `s` of at most `max_bytes` bytes that is whole, valid UTF-8 without NUL
// (it ends before the first byte that breaks that): PostgreSQL refuses a cut character.
std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes);
// Turkish letter case: "i" and "ı" have their own capitals ("İ", "I"); letters outside
// ASCII and Turkish are left as they are.
std::string turkish_lower(std::string_view s);
std::string turkish_upper(std::string_view s);
// Words split on white space, each with a capital first letter and the rest in lower case,
// joined by single blanks: "KOLYE  ucu" → "Kolye Ucu".
std::string title_case(std::string_view s);
// The key every search and duplicate check of names compares: lower case without the Turkish
// marks ("Çeyrek Altın" → "ceyrek altin").
std::string search_key(std::string_view s);
// Code points of valid UTF-8.
std::size_t utf8_length(std::string_view s);
// RFC 3339 in UTC with a "Z", from Unix seconds.
std::string rfc3339_utc(std::int64_t unix_seconds);

}  // namespace brenvika::text
