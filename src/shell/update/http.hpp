#pragma once
// HTTP(S) GETs for the updater (libcurl): the feed as text, the package streamed chunk by chunk.
// Each transfer has a connect limit, an optional total limit and a stall limit (no byte for that
// long ends it), so a server that stops answering never holds an install for ever.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vost::update {

struct HttpLimits {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds total{0};  // 0: the whole transfer has no limit
    std::chrono::milliseconds stall{30000};
};

struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string user_agent;
    HttpLimits limits;
};

// Whether the updater may fetch `url`: https, or plain http to this computer only.
std::expected<void, std::string> check_url(std::string_view url);

// The body of a GET that answered 2xx, at most `max_bytes` long.
std::expected<std::string, std::string> http_get_text(const HttpRequest& request,
                                                      std::size_t max_bytes);

struct DownloadHandlers {
    // Once, when a 2xx answer's headers are in: its Content-Length as an unsigned decimal, if any.
    std::function<void(std::optional<std::uint64_t>)> on_response;
    // For every chunk of the body as it arrives; an error ends the download with that text.
    std::function<std::expected<void, std::string>(std::span<const std::byte>)> on_chunk;
};

// Streams the body of a GET to the handlers. Fails with "Download request failed with status:
// {}" on an answer outside 200 to 299, and on a transfer that breaks off, stalls or is cut short
// of its announced length.
std::expected<void, std::string> http_download(const HttpRequest& request,
                                               const DownloadHandlers& handlers);

}  // namespace vost::update
