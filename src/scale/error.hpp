#pragma once
// The error of every scale operation and command: a kind with a fixed code and Turkish text, and
// a detail message. Sent to the page as {"kind", "code", "message"}.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "scale/transport/transport.hpp"

namespace vost::scale {

enum class ScaleErrorKind : std::uint8_t {
    PortNotFound,         // SCALE-101
    PermissionDenied,     // SCALE-102
    PortBusy,             // SCALE-103
    ConnectionFailed,     // SCALE-104
    UnsupportedDevice,    // SCALE-105
    UnsupportedProtocol,  // SCALE-106
    InvalidData,          // SCALE-107
    Timeout,              // SCALE-108
    DeviceDisconnected,   // SCALE-109
    SerialConfiguration,  // SCALE-110
    Parser,               // SCALE-111
    NotFound,             // SCALE-112
    Io,                   // SCALE-199
};

// "portNotFound", …
std::string_view kind_name(ScaleErrorKind kind);
// "SCALE-101", …
std::string_view error_code(ScaleErrorKind kind);
// "port bulunamadı", …; empty for Io.
std::string_view kind_text(ScaleErrorKind kind);

struct ScaleError {
    ScaleErrorKind kind;
    std::string message;  // the detail only: a scale id, a port, a system text, a sentence

    std::string_view code() const { return error_code(kind); }
    // "[SCALE-101] port bulunamadı: /dev/ttyUSB0"; "[SCALE-199] detail" for Io.
    std::string display() const;

    // The transport's own text becomes the message; the kind follows the failure.
    static ScaleError from_transport(const TransportError& error);

    bool operator==(const ScaleError&) const = default;
};

void to_json(nlohmann::ordered_json& j, const ScaleError& error);

}  // namespace vost::scale
