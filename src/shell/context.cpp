/*
 * Joins the built-in configuration with the interface's assets, and fails when a window names a
 * page that the assets lack.
 */
#include "shell/context.hpp"

extern "C" const char vost_app_config_text[];  // web/app.config.json, built in

namespace vost {

std::expected<platform::AppConfig, std::string> builtin_app_config() {
    return platform::parse_app_config(vost_app_config_text);
}

std::expected<platform::AppContext, std::string> build_context(
    platform::AssetTable (*interface_assets)()) {
    auto config = builtin_app_config();
    if (!config)
        return std::unexpected(config.error());
    platform::AssetTable assets = interface_assets();
    for (const auto& window : config->windows) {
        // Pages are configured without the leading slash that asset lookups use: "index.html" is
        // looked up as "/index.html".
        if (!assets.find("/" + window.page))
            return std::unexpected("the interface has no page " + window.page);
    }
    return platform::AppContext{std::move(*config), assets};
}

}  // namespace vost
