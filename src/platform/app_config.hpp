#pragma once
// The application configuration values, built into the program (web/app.config.json).

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace vost::platform {

struct WindowConfig {
    std::string label;
    std::string page;
    std::string title;
    int width = 800;
    int height = 600;
};

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string public_key;  // base64 of the minisign public key file
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string package_name;
    std::vector<WindowConfig> windows;
    std::vector<std::string> deep_link_schemes;
    UpdaterConfig updater;
    // Sent with every page the window loads; none when the configuration has null.
    std::optional<std::string> content_security_policy;
    nlohmann::json raw;  // the whole document, for the parts that read their own values
};

std::expected<AppConfig, std::string> parse_app_config(std::string_view json_text);

}  // namespace vost::platform
