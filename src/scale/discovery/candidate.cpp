/*
 * Holds the table of USB chip makers with the bauds to try, turns HID devices into finished
 * candidates and writes candidates as JSON. The serial search takes its bauds from find_vendor or
 * default_bauds and its verdict from verdict_for, while HID devices skip scoring and get their
 * confidence here. The JSON functions nest: writing a candidate leads to those for its transport,
 * verdict and evidence, which the library finds by argument-dependent lookup.
 */
#include "scale/discovery/candidate.hpp"

#include <fmt/format.h>

#include <array>

#include "device/serial_ports.hpp"

namespace vost::scale {
namespace {

using Json = nlohmann::ordered_json;

// Merges several lambdas into one callable for std::visit, which runs the one matching the held
// alternative. A variant alternative without a lambda fails to compile, so a new kind cannot be
// left out of the JSON by accident.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The order matters: bauds are tried from left to right and the search stops at the first
// convincing match, so moving one changes both the search time and which setting wins a tie.
constexpr std::array<std::uint32_t, 7> kAdapterBauds = {9600,   19200, 4800, 38400,
                                                        115200, 2400,  1200};
// Scale makers' own adapters, and unknown ports, also get 57600.
constexpr std::array<std::uint32_t, 8> kAllBauds = {9600,  19200,  4800, 38400,
                                                    57600, 115200, 2400, 1200};

// The spans point at the two arrays above, which live as long as the program, so an entry stays
// usable wherever it is passed.
constexpr std::array<VendorEntry, 6> kVendors = {{
    {0x0403, "FTDI", kAdapterBauds},
    {0x067B, "Prolific PL2303", kAdapterBauds},
    {0x10C4, "Silicon Labs CP210x", kAdapterBauds},
    {0x1A86, "WCH CH340", kAdapterBauds},
    {0x0922, "Dymo", kAllBauds},
    {0x0EB8, "Mettler Toledo", kAllBauds},
}};

constexpr std::string_view kHidProtocolId = "hid-pos";

}  // namespace

// Both limits are inclusive: 80 gives Scale, 79 and 50 give Likely, 49 gives Unknown.
Verdict verdict_for(std::uint8_t confidence) {
    if (confidence >= 80)
        return Verdict::Scale;
    if (confidence >= 50)
        return Verdict::Likely;
    return Verdict::Unknown;
}

void to_json(Json& j, const CandidateTransport& transport) {
    j = std::visit(Overloaded{
                       [](const SerialCandidate& serial) {
                           return Json{{"type", "serial"},
                                       {"port", serial.port},
                                       {"settings", serial.settings}};
                       },
                       [](const HidCandidate& hid) {
                           return Json{{"type", "hid"}, {"path", hid.path}};
                       },
                   },
                   transport);
}

void to_json(Json& j, Verdict verdict) {
    switch (verdict) {
        case Verdict::Scale:
            j = "scale";
            return;
        case Verdict::Likely:
            j = "likely";
            return;
        case Verdict::Unknown:
            j = "unknown";
            return;
    }
}

void evidence::to_json(Json& j, const Evidence& evidence) {
    j = std::visit(Overloaded{
                       [](const KnownVendor& e) {
                           return Json{{"kind", "knownVendor"}, {"name", e.name}};
                       },
                       [](const KnownProtocol& e) {
                           return Json{{"kind", "knownProtocol"}, {"id", e.id}};
                       },
                       [](const NoData&) {
                           return Json{{"kind", "noData"}};
                       },
                       [](const ValidWeightFormat&) {
                           return Json{{"kind", "validWeightFormat"}};
                       },
                       [](const Unit&) {
                           return Json{{"kind", "unit"}};
                       },
                       [](const RepeatedReadings& e) {
                           return Json{{"kind", "repeatedReadings"}, {"count", e.count}};
                       },
                       [](const StableReading&) {
                           return Json{{"kind", "stableReading"}};
                       },
                   },
                   evidence);
}

void to_json(Json& j, const DeviceCandidate& candidate) {
    j = Json{{"transport", candidate.transport}, {"label", candidate.label}};
    // An absent value leaves its key out instead of writing null, so a consumer has to test for
    // the key.
    if (candidate.vid)
        j["vid"] = *candidate.vid;
    if (candidate.pid)
        j["pid"] = *candidate.pid;
    if (candidate.manufacturer)
        j["manufacturer"] = *candidate.manufacturer;
    if (candidate.product)
        j["product"] = *candidate.product;
    if (candidate.serial_no)
        j["serialNo"] = *candidate.serial_no;
    if (candidate.protocol)
        j["protocol"] = *candidate.protocol;
    j["confidence"] = candidate.confidence;
    j["verdict"] = candidate.verdict;
    // Made an array up front so that a candidate without evidence gets [] and not null.
    Json evidence = Json::array();
    for (const auto& e : candidate.evidence)
        evidence.push_back(e);
    j["evidence"] = std::move(evidence);
    if (candidate.last_reading)
        j["lastReading"] = *candidate.last_reading;
}

// The result points into the static table: it is not the caller's to free, and it stays valid.
const VendorEntry* find_vendor(std::uint16_t vid) {
    for (const auto& vendor : kVendors)
        if (vendor.vid == vid)
            return &vendor;
    return nullptr;
}

std::span<const std::uint32_t> default_bauds() {
    return kAllBauds;
}

// Gives one candidate per device in the order received; an empty list gives an empty result.
std::vector<DeviceCandidate> hid_candidates(const std::vector<HidDeviceInfo>& devices) {
    std::vector<DeviceCandidate> out;
    out.reserve(devices.size());
    for (const auto& device : devices) {
        DeviceCandidate candidate;
        candidate.transport = HidCandidate{device.path};
        candidate.label = device.product
                              ? *device.product
                              : fmt::format("HID {}:{}", device::usb_id_hex(device.vendor_id),
                                            device::usb_id_hex(device.product_id));
        candidate.vid = device.vendor_id;
        candidate.pid = device.product_id;
        candidate.manufacturer = device.manufacturer;
        candidate.product = device.product;
        candidate.serial_no = device.serial_number;
        candidate.protocol = std::string(kHidProtocolId);
        // Set by hand, not through the scoring. The pair agrees with verdict_for(100), so change
        // both together.
        candidate.confidence = 100;
        candidate.verdict = Verdict::Scale;
        // The alternative is named explicitly because KnownVendor and KnownProtocol both hold a
        // single string, which alone would not tell them apart.
        candidate.evidence.emplace_back(std::in_place_type<evidence::KnownProtocol>,
                                        std::string(kHidProtocolId));
        // A maker missing from the table costs only this piece of evidence; the confidence stays
        // at 100.
        if (const auto* vendor = find_vendor(device.vendor_id))
            candidate.evidence.emplace_back(std::in_place_type<evidence::KnownVendor>,
                                            std::string(vendor->name));
        out.push_back(std::move(candidate));
    }
    return out;
}

}  // namespace vost::scale
