#pragma once
// The user's scales and scale preferences, kept in "scales.json" in the application data
// directory. The same records cross the command interface.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scale/transport/transport.hpp"
#include "scale/weight/model.hpp"
#include "scale/weight/stability.hpp"

namespace vost::scale {

// JSON {"type": "serial", "port", "settings", "vid"?, "pid"?, "serialNo"?}. The USB details
// of the adapter let the connection find the scale again under another port name.
struct SerialTransportConfig {
    std::string port;
    SerialSettings settings;
    std::optional<std::uint16_t> vid;
    std::optional<std::uint16_t> pid;
    std::optional<std::string> serial_no;
    bool operator==(const SerialTransportConfig&) const = default;
};

// JSON {"type": "hid", "path", "vid", "pid", "serialNo"?}
struct HidTransportConfig {
    std::string path;
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::optional<std::string> serial_no;
    bool operator==(const HidTransportConfig&) const = default;
};

using ScaleTransportConfig = std::variant<SerialTransportConfig, HidTransportConfig>;

struct ScaleConfig {
    std::string id;
    std::string name;
    ScaleTransportConfig transport;
    std::string protocol;  // a protocol id of the registry
    WeightUnit default_unit = WeightUnit::Gram;
    StabilityConfig stability;
    bool auto_connect = true;

    // Keys "id", "name", "transport", "protocol" required; the rest take their defaults.
    // Unknown keys are ignored. Errors name the field ("missing field `port` at `transport`").
    static std::expected<ScaleConfig, std::string> from_json(const nlohmann::ordered_json& value,
                                                             std::string_view path = "");
    bool operator==(const ScaleConfig&) const = default;
};

struct ScaleSettings {
    std::vector<ScaleConfig> scales;  // in the user's order
    std::optional<std::string> active_id;
    bool auto_fill = true;
    bool active_probe = true;  // discovery may write probe commands
    std::uint64_t stale_after_ms = 3000;

    static std::expected<ScaleSettings, std::string> from_json(const nlohmann::ordered_json& value);

    // The first scale with this id.
    const ScaleConfig* find(std::string_view id) const;
    // Replaces the first scale with the same id in place, else appends.
    void upsert(const ScaleConfig& config);
    // Removes every scale with this id; clears the active id when it named it.
    bool remove(std::string_view id);

    bool operator==(const ScaleSettings&) const = default;
};

void to_json(nlohmann::ordered_json& j, const ScaleTransportConfig& transport);
void to_json(nlohmann::ordered_json& j, const ScaleConfig& config);
void to_json(nlohmann::ordered_json& j, const ScaleSettings& settings);

inline constexpr std::string_view kSettingsFileName = "scales.json";

// Reads dir/"scales.json"; a missing file gives the defaults. A file that exists but cannot be
// used ("{} okunamadı: {}", "{} bozuk: {}") is moved aside to "scales.json.corrupt-<time>" so
// that the next save cannot destroy it; the move is logged on "scale.config".
std::expected<ScaleSettings, std::string> load_settings(const std::filesystem::path& dir);

// Writes the whole settings to "scales.json.tmp", syncs it to disk and renames it over
// "scales.json": the file is always either the old or the new settings, never a torn mix.
std::expected<void, std::string> save_settings(const std::filesystem::path& dir,
                                               const ScaleSettings& settings);

}  // namespace vost::scale
