/*
 * Turns the configuration text into an AppConfig, reporting failures as an error string. The
 * parser is told not to throw, but a missing key or wrong type throws from at or get; the catch
 * below converts that, so a half-filled configuration is never returned.
 */
#include "platform/app_config.hpp"

#include <fmt/format.h>

namespace vost::platform {

std::expected<AppConfig, std::string> parse_app_config(std::string_view json_text) {
    auto doc = nlohmann::json::parse(json_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::unexpected(std::string("the configuration is not a JSON object"));
    try {
        AppConfig config;
        config.product_name = doc.at("productName").get<std::string>();
        config.version = doc.at("version").get<std::string>();
        config.identifier = doc.at("identifier").get<std::string>();
        config.package_name = doc.at("packageName").get<std::string>();
        for (const auto& w : doc.at("windows")) {
            // Width and height are required for each window here, so the defaults in WindowConfig
            // do not fill gaps in the document.
            config.windows.push_back({w.at("label").get<std::string>(),
                                      w.at("page").get<std::string>(),
                                      w.at("title").get<std::string>(), w.at("width").get<int>(),
                                      w.at("height").get<int>()});
        }
        config.deep_link_schemes = doc.at("deepLinkSchemes").get<std::vector<std::string>>();
        const auto& updater = doc.at("updater");
        config.updater.endpoints = updater.at("endpoints").get<std::vector<std::string>>();
        config.updater.public_key = updater.at("publicKey").get<std::string>();
        // An absent key and an explicit null both leave the policy unset. Any other value must be
        // a string, or get throws and the whole configuration is refused.
        if (const auto& policy = doc.value("contentSecurityPolicy", nlohmann::json());
            !policy.is_null())
            config.content_security_policy = policy.get<std::string>();
        // A slash would turn one folder name into a nested path: "a.b" passes, "a/b" does not.
        if (config.identifier.empty() || config.identifier.find('/') != std::string::npos)
            return std::unexpected(std::string("the identifier is not a valid folder name"));
        // Moved last, because the reads above, including the updater reference, point into doc.
        config.raw = std::move(doc);
        return config;
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(fmt::format("the configuration is incomplete: {}", e.what()));
    }
}

}  // namespace vost::platform
