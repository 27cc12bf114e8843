#pragma once
// How the scale side reports to the page: an interface every connection thread and discovery
// share, and its implementation with the window events "scale-weight", "scale-connection",
// "scale-diagnostic" and "scale-discovery".

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "platform/app.hpp"
#include "scale/connection/diagnostics.hpp"
#include "scale/connection/status.hpp"
#include "scale/weight/model.hpp"

namespace vost::scale {

enum class DiscoveryPhase : std::uint8_t { Listen, Probe };

// One step of a discovery run: {"port", "baudRate", "phase": "listen" | "probe"}
struct DiscoveryProgress {
    std::string port;
    std::uint32_t baud_rate = 0;
    DiscoveryPhase phase = DiscoveryPhase::Listen;
    bool operator==(const DiscoveryProgress&) const = default;
};

void to_json(nlohmann::ordered_json& j, DiscoveryPhase phase);
void to_json(nlohmann::ordered_json& j, const DiscoveryProgress& progress);

// Callable from any thread. Implementations must not block: connection threads call them
// between reads, and the manager calls `connection` while it holds its map.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void weight(const std::string& scale_id, const Weight& weight) = 0;
    virtual void connection(const std::string& scale_id, const ConnectionStatus& status) = 0;
    virtual void diagnostic(const std::string& scale_id, const DiagnosticEntry& entry) = 0;
    virtual void discovery(const DiscoveryProgress& progress) = 0;
};

// The event payloads, keys in the order the page reads them.
// {"scaleId", "weight"}
nlohmann::ordered_json weight_event(const std::string& scale_id, const Weight& weight);
// {"scaleId", "status", "reason"?}
nlohmann::ordered_json connection_event(const std::string& scale_id,
                                        const ConnectionStatus& status);
// {"scaleId", "at", "direction", "hex", "ascii", "port"}
nlohmann::ordered_json diagnostic_event(const std::string& scale_id, const DiagnosticEntry& entry);

class AppEventSink final : public EventSink {
  public:
    explicit AppEventSink(platform::AppHandle app) : app_(std::move(app)) {}

    void weight(const std::string& scale_id, const Weight& weight) override;
    void connection(const std::string& scale_id, const ConnectionStatus& status) override;
    void diagnostic(const std::string& scale_id, const DiagnosticEntry& entry) override;
    void discovery(const DiscoveryProgress& progress) override;

  private:
    template <class Build>
    void send(const char* event, Build&& build);

    platform::AppHandle app_;
};

}  // namespace vost::scale
