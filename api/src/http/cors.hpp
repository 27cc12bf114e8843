#pragma once
// Cross-origin rules: only the origins listed in CORS_ORIGIN get CORS headers.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/reply.hpp"

namespace brenvika::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class CorsPolicy {
  public:
    explicit CorsPolicy(std::vector<std::string> origins);

    bool allows(std::string_view origin) const;
    // Headers for an ordinary answer to a request that carried `origin`.
    HeaderList response_headers(const std::optional<std::string>& origin) const;
    // The answer to an OPTIONS request: 204 with the grant for a listed origin (or for a request
    // without an Origin), 403 for any other origin.
    Result preflight(const std::optional<std::string>& origin,
                     const std::optional<std::string>& requested_headers) const;

  private:
    std::vector<std::string> origins_;
};

inline constexpr std::string_view kAllowedMethods = "GET, POST, PUT, PATCH, DELETE, OPTIONS";
inline constexpr std::string_view kAllowedHeaders =
    "Authorization, Content-Type, Accept, X-Client-Platform, X-Active-Company";

}  // namespace brenvika::http
