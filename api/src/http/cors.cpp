/*
 * Decides which origins get cross-origin grants, by exact comparison with the list given at
 * construction, and builds the headers to match. Ordinary answers take theirs from
 * response_headers; preflight starts from the same headers and adds the methods, header names and
 * cache time.
 */
#include "http/cors.hpp"

#include <algorithm>

namespace brenvika::http {

namespace {

// Header-name lists are echoed back: keep only what a list of header names may hold.
bool is_header_list(std::string_view text) {
    // Letters, digits, "-", "_", commas and blanks pass; a line break or colon fails, so echoed
    // text stays within one header line.
    if (text.empty() || text.size() > 1024)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == ',' || c == ' ';
    });
}

}  // namespace

CorsPolicy::CorsPolicy(std::vector<std::string> origins) : origins_(std::move(origins)) {}

bool CorsPolicy::allows(std::string_view origin) const {
    return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

HeaderList CorsPolicy::response_headers(const std::optional<std::string>& origin) const {
    // Vary goes out even without a grant: the answer differs by Origin, and a shared cache must
    // not reuse it for another one.
    HeaderList headers{{"Vary", "Origin"}};
    if (origin && allows(*origin))
        headers.emplace_back("Access-Control-Allow-Origin", *origin);
    return headers;
}

Result CorsPolicy::preflight(const std::optional<std::string>& origin,
                             const std::optional<std::string>& requested_headers) const {
    if (origin && !allows(*origin))
        return std::unexpected(errors::origin_not_allowed());
    Reply reply{204, nullptr, response_headers(origin)};
    reply.headers.emplace_back("Allow", std::string(kAllowedMethods));
    if (origin) {
        reply.headers.emplace_back("Access-Control-Allow-Methods", std::string(kAllowedMethods));
        const bool echo = requested_headers && is_header_list(*requested_headers);
        // An absent, empty or unfit list falls back to kAllowedHeaders.
        reply.headers.emplace_back("Access-Control-Allow-Headers",
                                   echo ? *requested_headers : std::string(kAllowedHeaders));
        reply.headers.emplace_back("Access-Control-Max-Age", "600");
    }
    return reply;
}

}  // namespace brenvika::http
