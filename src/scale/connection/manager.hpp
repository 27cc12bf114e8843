#pragma once
// The live scale connections: one entry and one thread "scale-{id}" per started connection.
// The thread opens the transport (following a USB serial scale that moved to another port
// name), runs the reader, reports every change of its state and retries while the scale is
// unreachable, until it is told to stop.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "scale/config/settings.hpp"
#include "scale/connection/diagnostics.hpp"
#include "scale/connection/events.hpp"
#include "scale/connection/signals.hpp"
#include "scale/connection/status.hpp"
#include "scale/error.hpp"
#include "scale/protocol/registry.hpp"
#include "scale/transport/transport.hpp"

namespace vost::scale {

struct ManagerTimings {
    std::chrono::milliseconds reconnect_delay{2000};
    std::chrono::milliseconds read_timeout{100};
    std::uint32_t poll_after_idle_reads = 8;
    std::uint32_t poll_every_idle_reads = 3;
};

// Called on the connection thread, with no lock held, when a scale was found on a new port.
using PortMovedHook = std::function<void(const std::string& scale_id, const std::string& port)>;
// The ports that other configured scales own (by configuration), so that following a moved
// scale never takes one of them. Called on the connection thread with no lock held.
using ClaimedPortsHook = std::function<std::vector<std::string>(const std::string& scale_id)>;

// Per connection, shared by its map entry and its thread.
struct ConnectionState {
    std::mutex status_mutex;  // "status"
    ConnectionStatus status = ConnectionStatus::disconnected();
    bool reporting = false;  // the thread is sending a status it stored
    std::condition_variable reported;
    StopSignal stop;
    ConnectionDiagnostics diagnostics;
    CommandChannel commands;
    DoneSignal done;
};

class PortClaims;

class ScaleManager {
  public:
    ScaleManager(std::shared_ptr<const ProtocolRegistry> registry,
                 std::shared_ptr<const TransportFactory> factory, std::shared_ptr<EventSink> sink,
                 ManagerTimings timings = {});
    // Tells every connection to stop; waits for none of them.
    ~ScaleManager();
    ScaleManager(const ScaleManager&) = delete;
    ScaleManager& operator=(const ScaleManager&) = delete;

    // Starts the connection's thread, replacing (and first stopping, waiting up to 750 ms) any
    // connection with the same id.
    std::expected<void, ScaleError> connect(const ScaleConfig& config);
    // Stops the connection; its entry stays and reads disconnected.
    std::expected<void, ScaleError> disconnect(const std::string& scale_id);
    // Queues a tare; success means queued, not written.
    std::expected<void, ScaleError> tare(const std::string& scale_id);
    // Drops the entry and stops its thread without waiting.
    void forget(const std::string& scale_id);

    // Disconnected without a reason for an id without an entry.
    ConnectionStatus status(const std::string& scale_id) const;
    std::map<std::string, ConnectionStatus> statuses() const;
    // The configurations of connected scales; a serial scale that was found on another port
    // answers with the port it is on now.
    std::vector<ScaleConfig> connected_configs() const;

    std::expected<std::vector<DiagnosticEntry>, ScaleError> diagnostics_snapshot(
        const std::string& scale_id) const;
    std::expected<void, ScaleError> set_diagnostics_streaming(const std::string& scale_id,
                                                              bool enabled);

    // Hooks take effect for connections started afterwards.
    void on_port_moved(PortMovedHook hook);
    void on_claimed_ports(ClaimedPortsHook hook);

    // How long `connect` waits for a replaced connection's thread to end.
    static constexpr std::chrono::milliseconds kStopWait{750};

  private:
    struct Handle {
        ScaleConfig config;
        std::shared_ptr<const ScaleProtocol> protocol;
        std::shared_ptr<ConnectionState> state;
    };

    const Handle* find(const std::string& scale_id) const;

    std::shared_ptr<const ProtocolRegistry> registry_;
    std::shared_ptr<const TransportFactory> factory_;
    std::shared_ptr<EventSink> sink_;
    const ManagerTimings timings_;
    std::shared_ptr<PortClaims> claims_;

    mutable std::mutex handles_mutex_;  // "handles"
    std::map<std::string, Handle> handles_;

    std::mutex hooks_mutex_;  // "port hook"
    std::shared_ptr<const PortMovedHook> port_hook_;
    std::shared_ptr<const ClaimedPortsHook> claimed_hook_;
};

}  // namespace vost::scale
