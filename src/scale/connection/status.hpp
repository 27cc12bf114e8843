#pragma once
// The state of one scale connection as the page and the logs see it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace vost::scale {

struct ConnectionStatus {
    enum class State : std::uint8_t { Connecting, Connected, Disconnected };

    State state = State::Disconnected;
    std::optional<std::string> reason;  // disconnected only: why the scale is not reachable

    static ConnectionStatus connecting() { return {State::Connecting, std::nullopt}; }
    static ConnectionStatus connected() { return {State::Connected, std::nullopt}; }
    static ConnectionStatus disconnected(std::optional<std::string> reason = std::nullopt) {
        return {State::Disconnected, std::move(reason)};
    }

    bool is_connected() const { return state == State::Connected; }

    // "Connecting", "Connected", "Disconnected { reason: None }",
    // "Disconnected { reason: Some(\"...\") }" (the reason escaped).
    std::string debug_text() const;

    bool operator==(const ConnectionStatus&) const = default;
};

// {"status": "connecting" | "connected" | "disconnected", "reason"?}
void to_json(nlohmann::ordered_json& j, const ConnectionStatus& status);

}  // namespace vost::scale
