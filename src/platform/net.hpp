#pragma once
// Small network probes of the local machine.

#include <chrono>
#include <cstdint>

namespace vost::platform {

// True when something accepts a TCP connection on 127.0.0.1:`port` within `timeout`; the
// connection is closed at once.
bool loopback_port_accepts(std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace vost::platform
