#pragma once
// The one object through which the program reaches its scales: the user's scale settings and
// their file, the live connections, the protocols, the transports and the event sink. Discovery
// and single-port probing run through it, one at a time.

#include <nlohmann/json.hpp>

#include <atomic>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/app.hpp"
#include "scale/config/settings.hpp"
#include "scale/connection/events.hpp"
#include "scale/connection/manager.hpp"
#include "scale/discovery/candidate.hpp"
#include "scale/discovery/pipeline.hpp"
#include "scale/error.hpp"
#include "scale/protocol/registry.hpp"
#include "scale/transport/transport.hpp"

namespace vost::scale {

// The answer of "get_scale_overview": {"settings", "statuses", "protocols", "settingsError"?}
struct ScaleOverview {
    ScaleSettings settings;
    std::map<std::string, ConnectionStatus> statuses;  // one per connection the manager holds
    std::vector<ProtocolInfo> protocols;               // registry order
    std::optional<std::string> settings_error;         // the settings file could not be read
};

void to_json(nlohmann::ordered_json& j, const ScaleOverview& overview);

struct ServiceTimings {
    ManagerTimings manager{std::chrono::milliseconds(2000), std::chrono::milliseconds(100), 8, 3};
    DiscoveryTimings discovery{};
};

class ScaleService : public std::enable_shared_from_this<ScaleService> {
    struct Key {};

  public:
    static constexpr const char* kStateName = "ScaleService";

    // Clears the busy flag of discovery when the run that took it ends, whichever way.
    class DiscoveryGuard {
      public:
        explicit DiscoveryGuard(std::atomic<bool>& flag) : flag_(&flag) {}
        DiscoveryGuard(DiscoveryGuard&& other) noexcept
            : flag_(std::exchange(other.flag_, nullptr)) {}
        DiscoveryGuard& operator=(DiscoveryGuard&&) = delete;
        ~DiscoveryGuard() {
            if (flag_)
                flag_->store(false);
        }

      private:
        std::atomic<bool>* flag_;
    };

    // Never fails: an unreadable settings file leaves the defaults in use and its error in the
    // overview. The port hooks of the manager are installed before anything can connect.
    static std::shared_ptr<ScaleService> open(std::filesystem::path dir,
                                              std::shared_ptr<const ProtocolRegistry> registry,
                                              std::shared_ptr<const TransportFactory> factory,
                                              std::shared_ptr<EventSink> sink,
                                              ServiceTimings timings = {});

    ScaleService(Key, std::filesystem::path dir, std::shared_ptr<const ProtocolRegistry> registry,
                 std::shared_ptr<const TransportFactory> factory, std::shared_ptr<EventSink> sink,
                 ServiceTimings timings);
    ScaleService(const ScaleService&) = delete;
    ScaleService& operator=(const ScaleService&) = delete;

    // A copy, taken under the settings lock.
    ScaleSettings settings() const;
    ScaleOverview overview() const;

    // Each change is written to "scales.json" before it takes effect in memory.
    std::expected<ScaleSettings, ScaleError> save_config(const ScaleConfig& config);
    std::expected<ScaleSettings, ScaleError> set_active(const std::optional<std::string>& id);
    std::expected<ScaleSettings, ScaleError> set_auto_fill(bool enabled);
    std::expected<ScaleSettings, ScaleError> remove_config(const std::string& id);

    std::expected<void, ScaleError> connect(const std::string& id);
    // Starts every scale marked for automatic connection; failures are logged.
    void auto_connect_all();

    // HID scales first, then the serial ports no connected scale uses; the most confident first.
    std::expected<std::vector<DeviceCandidate>, ScaleError> discover();
    // One port with the given settings only.
    std::expected<DeviceCandidate, ScaleError> probe_port(const std::string& port,
                                                          const SerialSettings& settings);
    std::expected<DiscoveryGuard, ScaleError> begin_discovery();
    // The program is quitting: a discovery or probe under way ends after its current read
    // instead of holding the exit for minutes.
    void stop_work() { stopping_ = true; }
    // The quit did not happen (an update install was refused): discovery works again.
    void resume_work() { stopping_ = false; }

    // Writes the port a connected scale was found on into the settings (the manager's hook).
    void persist_moved_port(const std::string& id, const std::string& port);

    ScaleManager& manager() { return manager_; }
    const ScaleManager& manager() const { return manager_; }
    const TransportFactory& factory() const { return *factory_; }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    // Copy, change, save, take over: all under "settings". `change` answers an error to refuse.
    template <class Change>
    std::expected<ScaleSettings, ScaleError> change_settings(Change&& change);
    // The ports other configured scales own, so a moving scale never takes one of them.
    std::vector<std::string> ports_claimed_by_others(const std::string& id) const;

    const std::filesystem::path dir_;
    std::optional<std::string> settings_error_;
    const std::shared_ptr<const ProtocolRegistry> registry_;
    const std::shared_ptr<const TransportFactory> factory_;
    const std::shared_ptr<EventSink> sink_;
    const ServiceTimings timings_;
    ScaleManager manager_;

    mutable std::mutex settings_mutex_;  // "settings"
    ScaleSettings settings_;

    std::atomic<bool> discovering_{false};
    std::atomic<bool> stopping_{false};
};

// The built-in protocols and the definitions in dir/"scale-definitions"; every skipped file is
// logged and never stops the start.
ProtocolRegistry build_registry(const std::filesystem::path& dir);

// Builds the scale service into the application's managed state and starts the thread
// "scale-autoconnect". Without an application data directory the program runs without scales.
void setup(const platform::AppHandle& app);

}  // namespace vost::scale
