#pragma once
// The application context: configuration values and the embedded interface.

#include <expected>
#include <string>

#include "platform/application.hpp"

namespace vost {

std::expected<platform::AppConfig, std::string> builtin_app_config();
std::expected<platform::AppContext, std::string> build_context(
    platform::AssetTable (*interface_assets)());

}  // namespace vost
