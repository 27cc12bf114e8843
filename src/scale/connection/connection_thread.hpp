#pragma once
// The body of a connection thread and what it owns. Internal to the manager.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "scale/connection/manager.hpp"

namespace vost::scale {

// The serial port each running connection thread holds or waits for, so that a scale that is
// looked for on other ports never takes one that belongs to another connection.
class PortClaims {
  public:
    void set(const ConnectionState* owner, const std::string& scale_id, const std::string& port);
    void erase(const ConnectionState* owner);
    std::optional<std::string> port_of(const ConnectionState* owner) const;
    std::vector<std::string> ports_of_others(std::string_view scale_id) const;

  private:
    mutable std::mutex mutex_;  // "ports"
    std::map<const ConnectionState*, std::pair<std::string, std::string>> claims_;
};

struct ConnectionContext {
    std::string scale_id;
    ScaleConfig config;  // its serial port follows the scale when it moves
    std::shared_ptr<const ScaleProtocol> protocol;
    std::shared_ptr<ConnectionState> state;
    std::shared_ptr<EventSink> sink;
    std::shared_ptr<const TransportFactory> factory;
    ManagerTimings timings;
    std::shared_ptr<const PortMovedHook> port_hook;
    std::shared_ptr<const ClaimedPortsHook> claimed_hook;
    std::shared_ptr<PortClaims> claims;
    std::set<std::string> tried_ports;
};

// Runs until the stop flag is seen. Never throws.
void run_connection(ConnectionContext context) noexcept;

}  // namespace vost::scale
