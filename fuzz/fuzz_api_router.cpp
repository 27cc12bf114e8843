// Requests through the service's router and CORS rules as the server hands them over: the first
// line is the method, the second the raw path, the third the Origin header, the fourth the
// requested headers of a preflight. Every request gets one HTTP status and headers that cannot
// split the answer.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app.hpp"
#include "http/dispatch.hpp"

using namespace brenvika;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const http::Router router = catalogue_router();
    static const http::CorsPolicy cors(
        {"vost://localhost", "http://vost.localhost", "https://vost.localhost"});
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    auto next_line = [&]() -> std::optional<std::string> {
        if (rest.empty())
            return std::nullopt;
        const auto end = rest.find('\n');
        std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return line;
    };
    http::Request request;
    request.method = next_line().value_or("GET");
    const std::string raw_path = next_line().value_or("/");
    request.path = raw_path;
    if (auto origin = next_line())
        request.headers.emplace("Origin", *origin);
    if (auto requested = next_line())
        request.headers.emplace("Access-Control-Request-Headers", *requested);

    const http::Reply reply = http::dispatch(router, cors, request, raw_path);
    if (reply.status < 100 || reply.status > 599)
        std::abort();
    for (const auto& [name, value] : reply.headers) {
        if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos ||
            value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            std::abort();
    }
    (void)reply.body.dump(-1, ' ', false, http::Json::error_handler_t::replace);
    return 0;
}
