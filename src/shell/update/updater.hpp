#pragma once
// Signed updates: checking the feed, downloading and installing a package, restarting into it.
// The feed address and the public key are the configuration values under "updater"; the feed
// and package formats are described in update/feed.hpp and update/package.hpp.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/app.hpp"
#include "platform/application.hpp"
#include "shell/update/feed.hpp"
#include "shell/update/http.hpp"

namespace vost::updater {

// What the configuration values do not say: time limits, the event rate and the platform.
struct UpdaterOptions {
    update::HttpLimits feed_limits{.connect = std::chrono::seconds(15),
                                   .total = std::chrono::seconds(30),
                                   .stall = std::chrono::seconds(15)};
    // No limit on the whole download, only on a silence within it.
    update::HttpLimits download_limits{.connect = std::chrono::seconds(15),
                                       .total = std::chrono::seconds(0),
                                       .stall = std::chrono::seconds(60)};
    // At most one progress event per interval (the first and the last always).
    std::chrono::milliseconds progress_interval{100};
    std::string target = std::string(update::package_target());
    // Extra request headers of the updater (none are configured in this build).
    std::vector<std::pair<std::string, std::string>> headers;
};

// What an install replaces and what it stops before verifying.
struct InstallEnvironment {
    std::filesystem::path program_file;  // the running program inside its install folder
    std::function<void()> stop_services;
    std::function<void()> resume_services;  // after a refused or failed install
};

// What an install does to the local services: pause them before the program they run from is
// replaced, and resume them when the install is refused, fails or is cancelled.
struct ServiceControl {
    std::function<void(const platform::AppHandle&)> pause;
    std::function<void(const platform::AppHandle&)> resume;
};

// Shared by the commands and the plugin.
struct UpdaterState {
    static constexpr const char* kStateName = "UpdaterState";
    std::filesystem::path program_file;  // as started, before any install replaced it
    std::vector<std::string> args;
    ServiceControl services;
    std::atomic<bool> installing{false};
    std::atomic<bool> installed{false};
};

// {"downloaded_bytes", "total_bytes", "progress_percent"}.
platform::Json progress_payload(std::uint64_t downloaded, std::optional<std::uint64_t> total);

// The offered release, none when the running version is current. Errors: "updater not
// configured: {}", "update check failed: {}".
std::expected<std::optional<update::Release>, std::string> check_update(
    const platform::AppHandle& app, const UpdaterOptions& options = {});

// Command "check_for_app_update": {"configured": true, "update": {version, body, date} or null}.
std::expected<platform::Json, std::string> check_for_app_update(const platform::AppHandle& app,
                                                                const UpdaterOptions& options = {});

// Command "install_app_update": downloads with "app-update-download-progress" events, records the
// attempt, stops the local services, sends "app-update-download-finished", verifies the
// signature and replaces the install folder. One install at a time: a second call while one
// runs is refused with "update install already running".
std::expected<void, std::string> install_app_update(const platform::AppHandle& app);
std::expected<void, std::string> install_app_update(const platform::AppHandle& app,
                                                    const UpdaterOptions& options,
                                                    const InstallEnvironment& environment);

// Command "restart_after_app_update": ends the loop and starts the program again.
void restart_after_app_update(const platform::AppHandle& app);

// The updater facility: keeps the program's path and arguments from the start, so that a
// restart after an install starts the installed program. `services` is what an install pauses.
std::unique_ptr<platform::Plugin> make_updater_plugin(int argc, char** argv,
                                                      ServiceControl services);

}  // namespace vost::updater
