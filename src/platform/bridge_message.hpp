#pragma once
// Messages that the page's door posts to the host, parsed defensively: the text comes from
// script and may be anything.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace vost::platform::bridge {

struct Invoke {
    std::string command;
    nlohmann::ordered_json args;  // an object
};
struct Log {
    std::string level;
    std::string message;
};
struct OpenUrl {
    std::string url;
};
struct CloseWindow {};
struct CloseHandlers {
    int count;
};
struct DomReady {};

using Message = std::variant<Invoke, Log, OpenUrl, CloseWindow, CloseHandlers, DomReady>;

inline constexpr std::size_t kMaxMessageBytes = 256u * 1024u * 1024u;
inline constexpr int kMaxNestingDepth = 64;

std::expected<Message, std::string> parse_message(std::string_view text);

// The reply that settles the page's promise: {"ok":true,"value":…} or {"ok":false,"error":…}.
std::string reply_text(bool ok, const nlohmann::ordered_json& value);

// Addresses the page may open with the system handler: mailto:, tel:, http:// or https://,
// then a word character and at least one more character.
bool is_openable_url(std::string_view url);

}  // namespace vost::platform::bridge
