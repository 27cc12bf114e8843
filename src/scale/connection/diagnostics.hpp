#pragma once
// The traffic record of one connection: the last bytes on the wire in both directions, for the
// page's traffic view.

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vost::scale {

enum class Direction : std::uint8_t { Rx, Tx };

// {"at", "direction": "rx" | "tx", "hex", "ascii", "port"}
struct DiagnosticEntry {
    std::string at;
    Direction direction = Direction::Rx;
    std::string hex;
    std::string ascii;
    std::string port;  // the transport's description
    bool operator==(const DiagnosticEntry&) const = default;
};

void to_json(nlohmann::ordered_json& j, Direction direction);
void to_json(nlohmann::ordered_json& j, const DiagnosticEntry& entry);

// "02 2B 30"; empty for no bytes.
std::string hex_dump(std::span<const std::uint8_t> bytes);
// Printable ASCII as itself, LF and CR as \n and \r, every other byte as \xHH; byte by byte.
std::string ascii_dump(std::span<const std::uint8_t> bytes);

class DiagnosticsRing {
  public:
    static constexpr std::size_t kCapacity = 500;

    // Appends the entry, dropping the oldest when full, and returns it.
    DiagnosticEntry record(Direction direction, std::span<const std::uint8_t> bytes,
                           std::string_view port, std::string_view at);
    // Oldest first.
    std::vector<DiagnosticEntry> snapshot() const;
    std::size_t size() const { return entries_.size(); }

  private:
    std::deque<DiagnosticEntry> entries_;
};

// A connection's ring behind its lock, with the switch that streams new entries as events.
struct ConnectionDiagnostics {
    std::mutex mutex;  // "diagnostics ring"
    DiagnosticsRing ring;
    std::atomic<bool> streaming{false};

    std::vector<DiagnosticEntry> snapshot() {
        std::lock_guard lock(mutex);
        return ring.snapshot();
    }
};

}  // namespace vost::scale
