#pragma once
// Serial discovery: for every port, try the bauds its chip maker suggests, listen, ask each
// protocol whether it knows what came back, optionally write the protocols' probe commands, and
// keep the best-scoring match. Ports are tried one after another; a port is open only while one
// setting is tried on it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "device/serial_ports.hpp"
#include "scale/config/settings.hpp"
#include "scale/connection/events.hpp"
#include "scale/discovery/candidate.hpp"
#include "scale/discovery/scoring.hpp"
#include "scale/protocol/registry.hpp"
#include "scale/transport/transport.hpp"
#include "scale/weight/stability.hpp"

namespace vost::scale {

// What one protocol made of one listen.
struct ProtocolTracker {
    explicit ProtocolTracker(std::shared_ptr<const ScaleProtocol> p) : protocol(std::move(p)) {}

    std::shared_ptr<const ScaleProtocol> protocol;
    StabilityDetector detector{3, 2000};
    std::optional<Weight> last;
    std::uint32_t frames = 0;  // frames that gave a weight
    bool recognized = false;
    bool valid_format = false;
    bool unit = false;
    bool stable = false;
};

struct ListenResult {
    std::vector<ProtocolTracker> trackers;
    bool bytes_seen = false;
};

// Outcomes of trying one setting on one port.
struct OpenFailed {};
struct NoMatch {
    bool bytes_seen = false;
};
struct Matched {
    SerialSettings settings;
    std::shared_ptr<const ScaleProtocol> protocol;
    std::uint32_t frames = 0;
    bool valid_format = false;
    bool unit = false;
    bool stable = false;
    std::optional<Weight> last;
    std::optional<std::string> vendor;
    std::optional<std::string> protocol_id;  // only when the protocol recognised the frames
};
using TryOutcome = std::variant<OpenFailed, NoMatch, Matched>;

// The tracker with the most telling frames: recognised first, then the frame count; the later
// one in registry order on a tie. Null when no tracker got a frame.
const ProtocolTracker* pick_protocol(const std::vector<ProtocolTracker>& trackers);

Score score_match(const Matched& match);

// Takes the outcome into `best`; true when no further setting should be tried on the port.
bool keep_best(std::optional<Matched>& best, TryOutcome outcome);

// False for Bluetooth and debug ports, and for ports a connected scale uses (by name, or by the
// USB serial number of its adapter).
bool is_probeable_port(const device::SerialPortInfo& port,
                       const std::vector<ScaleConfig>& connected);

struct DiscoveryTimings {
    std::chrono::milliseconds listen_window{700};  // silence that ends a listen
    std::chrono::milliseconds read_timeout{100};
    std::chrono::milliseconds probe_window{500};  // silence that ends a listen after a probe
    // Bytes that keep coming without making weights (a device at a wrong baud, a chatty
    // non-scale) would keep a listen going for ever: no listen lasts longer than this many of
    // its windows.
    std::uint32_t listen_limit_windows = 3;
};

class SerialDiscovery {
  public:
    SerialDiscovery(std::shared_ptr<const ProtocolRegistry> registry,
                    std::shared_ptr<const TransportFactory> factory, DiscoveryTimings timings = {});

    DiscoveryTimings timings;
    std::optional<SerialSettings> fixed_settings;  // when set, the only setting tried
    std::uint32_t min_frames = 3;                  // weights of one protocol that end a listen
    bool probe_enabled = true;                     // probe commands may be written
    // When set and true, the run ends after the current read (the program is quitting).
    const std::atomic<bool>* cancel = nullptr;

    // One candidate per port, the most confident first (ties keep the port order).
    std::vector<DeviceCandidate> discover(const std::vector<device::SerialPortInfo>& ports,
                                          EventSink& sink) const;
    DeviceCandidate discover_port(const device::SerialPortInfo& port, EventSink& sink) const;
    TryOutcome try_settings(const std::string& port, const SerialSettings& settings,
                            std::optional<std::string_view> vendor, EventSink& sink) const;
    ListenResult listen(ScaleTransport& transport, std::chrono::milliseconds window) const;
    ListenResult probe(ScaleTransport& transport) const;

  private:
    bool cancelled() const { return cancel && cancel->load(); }

    std::shared_ptr<const ProtocolRegistry> registry_;
    std::shared_ptr<const TransportFactory> factory_;
};

}  // namespace vost::scale
