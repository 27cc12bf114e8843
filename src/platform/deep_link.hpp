#pragma once
// Deep links of the program's own URL schemes (the configuration's "deepLinkSchemes"): the links
// the program was started with, and the registration that makes the desktop start it for them.
//
// On Linux a link clicked while the program runs starts a second copy, which hands it over
// through the single-instance guard; this facility therefore never sends "deep-link://new-url"
// itself.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.hpp"

namespace vost::platform {

// Managed state placed by the plugin.
class DeepLinks {
  public:
    static constexpr const char* kStateName = "DeepLinks";
    DeepLinks(std::vector<std::string> launch_args, std::vector<std::string> schemes)
        : launch_args_(std::move(launch_args)), schemes_(std::move(schemes)) {}

    // The start arguments that begin with a registered scheme and a colon (scheme letters in
    // any case), in order.
    std::expected<std::vector<std::string>, std::string> launch_urls() const;
    const std::vector<std::string>& schemes() const { return schemes_; }

  private:
    std::vector<std::string> launch_args_;
    std::vector<std::string> schemes_;
};

// The desktop entry that names `executable` as the handler of the schemes.
struct SchemeRegistration {
    std::filesystem::path desktop_file;  // <data home>/applications/<package>-url-handler.desktop
    std::string content;
    std::vector<std::string> mime_types;  // x-scheme-handler/<scheme>
};
std::expected<SchemeRegistration, std::string> scheme_registration(
    const AppConfig& config, const std::filesystem::path& executable,
    const std::filesystem::path& data_home);

// Writes the entry when it differs and makes it the default handler through xdg-mime. True when
// something changed.
std::expected<bool, std::string> register_url_schemes(const AppConfig& config,
                                                      const std::filesystem::path& executable);

// Places `DeepLinks`; registers the schemes in the background once the loop is ready.
std::unique_ptr<Plugin> deep_link_plugin(int argc, char** argv);

}  // namespace vost::platform
