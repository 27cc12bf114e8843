/*
 * Renders chunks of bytes that crossed a transport as hex and as readable text, and keeps the
 * newest of them in a bounded queue. Recording formats, stores and returns an entry in one step,
 * and a snapshot copies the queue out. Nothing here locks: the mutex in ConnectionDiagnostics has
 * to be held around both.
 */
#include "scale/connection/diagnostics.hpp"

namespace vost::scale {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void to_json(nlohmann::ordered_json& j, Direction direction) {
    j = direction == Direction::Rx ? "rx" : "tx";
}

void to_json(nlohmann::ordered_json& j, const DiagnosticEntry& entry) {
    j = nlohmann::ordered_json{{"at", entry.at},
                               {"direction", entry.direction},
                               {"hex", entry.hex},
                               {"ascii", entry.ascii},
                               {"port", entry.port}};
}

std::string hex_dump(std::span<const std::uint8_t> bytes) {
    std::string out;
    if (bytes.empty())
        return out;
    // Two digits per byte and a space between bytes, so 3 bytes need 8 characters. For no bytes
    // the unsigned 0 * 3 - 1 would wrap to a huge size, hence the early return.
    out.reserve(bytes.size() * 3 - 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ' ';
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::string ascii_dump(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const std::uint8_t b : bytes) {
        // The backslash lies in this range and passes unescaped, so \n in the output can mean one
        // line feed or two literal characters; the hex text tells them apart.
        if (b >= 0x20 && b <= 0x7E) {
            out += static_cast<char>(b);
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else {
            out += "\\x";
            out += kHexDigits[b >> 4];
            out += kHexDigits[b & 0x0F];
        }
    }
    return out;
}

DiagnosticEntry DiagnosticsRing::record(Direction direction, std::span<const std::uint8_t> bytes,
                                        std::string_view port, std::string_view at) {
    DiagnosticEntry entry{std::string(at), direction, hex_dump(bytes), ascii_dump(bytes),
                          std::string(port)};
    if (entries_.size() >= kCapacity)
        entries_.pop_front();
    entries_.push_back(entry);
    return entry;
}

std::vector<DiagnosticEntry> DiagnosticsRing::snapshot() const {
    return {entries_.begin(), entries_.end()};
}

}  // namespace vost::scale
