#pragma once
// The inner loop of one scale connection while its transport is open: queued commands, reads,
// framing, parsing, stability, idle polls, traffic records and weight events.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "scale/connection/diagnostics.hpp"
#include "scale/connection/events.hpp"
#include "scale/connection/signals.hpp"
#include "scale/protocol/protocol.hpp"
#include "scale/transport/transport.hpp"
#include "scale/weight/stability.hpp"

namespace vost::scale {

struct ReaderTimings {
    std::chrono::milliseconds read_timeout{100};
    std::uint32_t poll_after_idle_reads = 8;  // empty reads before the first poll
    std::uint32_t poll_every_idle_reads = 3;  // empty reads between later polls
};

struct ReaderContext {
    const std::string& scale_id;
    ScaleTransport& transport;
    const ScaleProtocol& protocol;
    StabilityConfig stability;
    ReaderTimings timings;
    CommandChannel& commands;
    const StopSignal& stop;
    ConnectionDiagnostics& diagnostics;
    EventSink& sink;
};

// A reading after this many empty reads in a row counts as stable: the scale went quiet.
inline constexpr std::uint32_t kSettledIdleReads = 15;

// Runs until the stop flag is seen (nullopt) or a read fails (the reason).
std::optional<std::string> run_reader(const ReaderContext& context);

}  // namespace vost::scale
