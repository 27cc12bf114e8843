/*
 * Turns a connection status into two forms: debug text, in which a reason is quoted and escaped
 * here, and a JSON object, which gets the reason raw because the JSON library does its own
 * escaping. Nothing is kept between calls, so both can be used in any order.
 */
#include "scale/connection/status.hpp"

#include <fmt/format.h>

namespace vost::scale {
namespace {

std::string_view state_name(ConnectionStatus::State state) {
    switch (state) {
        case ConnectionStatus::State::Connecting:
            return "connecting";
        case ConnectionStatus::State::Connected:
            return "connected";
        case ConnectionStatus::State::Disconnected:
            return "disconnected";
    }
    // Reached only when the value is none of the enumerators.
    return "disconnected";
}

std::string escaped(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
                else
                    out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string ConnectionStatus::debug_text() const {
    switch (state) {
        case State::Connecting:
            return "Connecting";
        case State::Connected:
            return "Connected";
        case State::Disconnected:
            break;
    }
    if (!reason)
        return "Disconnected { reason: None }";
    return fmt::format("Disconnected {{ reason: Some({}) }}", escaped(*reason));
}

void to_json(nlohmann::ordered_json& j, const ConnectionStatus& status) {
    j = nlohmann::ordered_json{{"status", state_name(status.state)}};
    // A reason left on a connecting or connected status is not written.
    if (status.state == ConnectionStatus::State::Disconnected && status.reason)
        j["reason"] = *status.reason;
}

}  // namespace vost::scale
