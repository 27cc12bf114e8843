#pragma once
// Where the program keeps its files on this platform (XDG on Linux).

#include <expected>
#include <filesystem>
#include <string>

namespace vost::platform {

struct Paths {
    // Per-user application data: ${XDG_DATA_HOME:-~/.local/share}/<identifier>.
    static std::expected<std::filesystem::path, std::string> app_data_dir(
        const std::string& identifier);
    // Per-application log directory: ${XDG_STATE_HOME:-~/.local/state}/<identifier>.
    static std::expected<std::filesystem::path, std::string> app_log_dir(
        const std::string& identifier);
    // Web view storage (local storage, caches) below the app data directory.
    static std::expected<std::filesystem::path, std::string> webview_data_dir(
        const std::string& identifier);
    // The directory of the running executable.
    static std::expected<std::filesystem::path, std::string> executable_dir();
    // Resources shipped with the host: VOST_RESOURCE_DIR when set, ../share/vost-desktop when
    // installed, else the source tree the build came from.
    static std::expected<std::filesystem::path, std::string> resource_dir();
    // The user's downloads folder (xdg-user-dir DOWNLOAD), else the temporary directory.
    static std::filesystem::path downloads_dir();
    static std::filesystem::path temp_dir();
    // The user's runtime directory (${XDG_RUNTIME_DIR}), else a private folder in the temp dir.
    static std::expected<std::filesystem::path, std::string> runtime_dir();
};

}  // namespace vost::platform
