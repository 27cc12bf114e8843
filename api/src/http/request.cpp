/*
 * Looks up headers without regard to ASCII case and query values by exact name; an absent name
 * gives nullopt, which keeps it distinct from an empty value.
 */
#include "http/request.hpp"

#include <algorithm>

namespace brenvika::http {

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    // Only A to Z are folded, whatever the locale, so "Origin" and "origin" are one key.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
}

std::optional<std::string> Request::header(std::string_view name) const {
    const auto it = headers.find(name);
    if (it == headers.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> Request::query_value(std::string_view name) const {
    const auto it = query.find(std::string(name));
    if (it == query.end())
        return std::nullopt;
    return it->second;
}

}  // namespace brenvika::http
