// NOTIFY payloads on the service's channel, as any writer to the database could send them: a
// payload is ignored, or becomes exactly one well-formed stream event (its name, one data line
// of JSON, the blank line) that no text inside it can end early or multiply.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "events/events.hpp"

using brenvika::events::parse_payload;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto d = parse_payload({reinterpret_cast<const char*>(data), size});
    if (!d)
        return 0;
    const std::string_view text = d->text;
    std::string_view rest;
    for (const std::string_view name : {"event: notification\n", "event: invalidate\n"}) {
        if (text.starts_with(name))
            rest = text.substr(name.size());
    }
    if (rest.empty() || !rest.starts_with("data: ") || !rest.ends_with("\n\n"))
        std::abort();
    const auto line = rest.substr(6, rest.size() - 8);
    if (line.find_first_of("\r\n") != std::string_view::npos ||
        !nlohmann::json::accept(line.begin(), line.end()))
        std::abort();
    return 0;
}
