// Messages the page's door posts to the host: any text is refused with a reason or read into a
// message whose parts the host then uses (the reply carries them back, addresses are checked).

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "platform/bridge_message.hpp"

using namespace vost::platform::bridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto message = parse_message(text);
    if (!message) {
        if (message.error().empty())
            std::abort();
        (void)reply_text(false, message.error());
        return 0;
    }
    if (const auto* invoke = std::get_if<Invoke>(&*message)) {
        if (invoke->command.empty() || !invoke->args.is_object())
            std::abort();
        (void)reply_text(true, invoke->args);
    } else if (const auto* log = std::get_if<Log>(&*message)) {
        (void)reply_text(true, log->level + log->message);
    } else if (const auto* open = std::get_if<OpenUrl>(&*message)) {
        (void)is_openable_url(open->url);
    } else if (const auto* close = std::get_if<CloseHandlers>(&*message)) {
        if (close->count < 0)
            std::abort();
    }
    // The host answers a failed command with its error text, which may hold any bytes.
    (void)reply_text(false, std::string(text));
    return 0;
}
