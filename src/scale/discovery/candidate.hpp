#pragma once
// What discovery found on one port or HID device: how to reach it, what it looked like, how sure
// the pipeline is that a scale is there, and why. The page shows these and saves a ScaleConfig
// from the one the user picks.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scale/transport/hid_device.hpp"
#include "scale/transport/transport.hpp"
#include "scale/weight/model.hpp"

namespace vost::scale {

// {"type": "serial", "port", "settings"}
struct SerialCandidate {
    std::string port;
    SerialSettings settings;
    bool operator==(const SerialCandidate&) const = default;
};
// {"type": "hid", "path"}
struct HidCandidate {
    std::string path;
    bool operator==(const HidCandidate&) const = default;
};
using CandidateTransport = std::variant<SerialCandidate, HidCandidate>;

enum class Verdict : std::uint8_t { Scale, Likely, Unknown };

// "scale" from 80, "likely" from 50, else "unknown".
Verdict verdict_for(std::uint8_t confidence);

// One reason behind a confidence, {"kind": …} with the kind's own key.
namespace evidence {
struct KnownVendor {
    std::string name;
    bool operator==(const KnownVendor&) const = default;
};
struct KnownProtocol {
    std::string id;
    bool operator==(const KnownProtocol&) const = default;
};
struct NoData {
    bool operator==(const NoData&) const = default;
};
struct ValidWeightFormat {
    bool operator==(const ValidWeightFormat&) const = default;
};
struct Unit {
    bool operator==(const Unit&) const = default;
};
struct RepeatedReadings {
    std::uint32_t count = 0;
    bool operator==(const RepeatedReadings&) const = default;
};
struct StableReading {
    bool operator==(const StableReading&) const = default;
};
}  // namespace evidence

using Evidence = std::variant<evidence::KnownVendor, evidence::KnownProtocol, evidence::NoData,
                              evidence::ValidWeightFormat, evidence::Unit,
                              evidence::RepeatedReadings, evidence::StableReading>;

namespace evidence {
// Beside its alternatives, where the JSON library looks for it.
void to_json(nlohmann::ordered_json& j, const Evidence& evidence);
}  // namespace evidence

struct DeviceCandidate {
    CandidateTransport transport;
    std::string label;
    std::optional<std::uint16_t> vid;
    std::optional<std::uint16_t> pid;
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serial_no;  // JSON "serialNo"
    std::optional<std::string> protocol;   // a protocol id
    std::uint8_t confidence = 0;           // 0 to 100
    Verdict verdict = Verdict::Unknown;
    std::vector<Evidence> evidence;
    std::optional<Weight> last_reading;
    bool operator==(const DeviceCandidate&) const = default;
};

void to_json(nlohmann::ordered_json& j, const CandidateTransport& transport);
void to_json(nlohmann::ordered_json& j, Verdict verdict);
// Keys "transport", "label", "vid"?, "pid"?, "manufacturer"?, "product"?, "serialNo"?,
// "protocol"?, "confidence", "verdict", "evidence", "lastReading"?
void to_json(nlohmann::ordered_json& j, const DeviceCandidate& candidate);

// The USB serial chip makers whose adapters scales ship with, and the bauds worth trying on
// them, most likely first.
struct VendorEntry {
    std::uint16_t vid;
    std::string_view name;
    std::span<const std::uint32_t> bauds;
};

// The maker of a USB serial chip, or null when it is not one of the known ones.
const VendorEntry* find_vendor(std::uint16_t vid);
// The bauds tried on a port whose chip is unknown (or that is not USB).
std::span<const std::uint32_t> default_bauds();

// HID point-of-sale scales are certain by their usage page: listed as they are, nothing opened.
std::vector<DeviceCandidate> hid_candidates(const std::vector<HidDeviceInfo>& devices);

}  // namespace vost::scale
