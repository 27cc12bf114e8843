/*
 * Prints to and scans for Bluetooth LE devices through BlueZ, turning failures into texts for the
 * user. Both ble_print and scan_ble_devices open their own session with first_adapter, run
 * discovery for a while and stop it before using what was found. Printing then connects if needed,
 * hands the link to ble_write_payload and disconnects whatever the outcome. The order matters:
 * services have to be resolved before characteristics can be listed, and one of those has to be
 * chosen before bytes are sent.
 */
#include "printer/ble.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "util/text.hpp"

namespace vost::printer::ble {
namespace {

namespace bluez = platform::bluez;

constexpr const char* kNotFound =
    "Bluetooth yazıcı bulunamadı. Açık olduğundan, menzilde olduğundan ve başka bir cihaza "
    "(örn. telefon) bağlı olmadığından emin olun.";
constexpr const char* kConnectTimedOut =
    "Bluetooth yazıcıya bağlanma zaman aşımına uğradı. Yazıcının açık, menzilde ve başka bir "
    "cihaza (telefon) bağlı olmadığından emin olun.";

std::string scan_failed(const bluez::Error& error) {
    return fmt::format("BLE tarama başlatılamadı: {}", error.text);
}

// Tries three rules in order: the exact UUID, then the first characteristic that takes writes
// without response, then the first that takes writes with one. The comparison is case-sensitive,
// so `wanted` should come from expand_uuid. The result points into `characteristics`, or is null
// when no rule matches.
const bluez::Characteristic* choose_characteristic(
    const std::vector<bluez::Characteristic>& characteristics, const std::string& wanted) {
    auto first = [&](auto&& accepts) -> const bluez::Characteristic* {
        auto it = std::find_if(characteristics.begin(), characteristics.end(), accepts);
        return it == characteristics.end() ? nullptr : &*it;
    };
    if (auto* named = first([&](const auto& c) { return c.uuid == wanted; }))
        return named;
    if (auto* quick = first([](const auto& c) {
            return (c.properties & bluez::property::kWriteWithoutResponse) != 0;
        }))
        return quick;
    return first([](const auto& c) { return (c.properties & bluez::property::kWrite) != 0; });
}

}  // namespace

std::string expand_uuid(std::string_view uuid) {
    std::string text(trim_whitespace(uuid));
    // Lowers ASCII letters only, so the result doesn't depend on the locale.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    // Only the length is tested: any four characters left after trimming go into the long form.
    if (text.size() == 4)
        return fmt::format("0000{}-0000-1000-8000-00805f9b34fb", text);
    return text;
}

std::expected<AdapterSession, std::string> first_adapter() {
    auto central = bluez::Central::open();
    if (!central)
        return std::unexpected(central.error().text);
    auto adapters = central->adapters();
    if (!adapters)
        return std::unexpected(adapters.error().text);
    if (adapters->empty())
        return std::unexpected(std::string("Bluetooth adaptörü bulunamadı."));
    // The open connection moves into the session, so it lives as long as the caller keeps the
    // result.
    return AdapterSession{std::move(*central), adapters->front()};
}

std::expected<void, std::string> ble_print(std::string_view device_id,
                                           std::string_view characteristic_uuid,
                                           std::span<const std::uint8_t> bytes,
                                           const BleTimings& timings) {
    auto session = first_adapter();
    if (!session)
        return std::unexpected(session.error());
    // These names refer into `session`, which has to outlive their use.
    auto& [central, adapter] = *session;

    if (auto started = central.start_discovery(adapter); !started)
        return std::unexpected(scan_failed(started.error()));

    std::optional<bluez::Device> printer;
    // Each pass sleeps before it looks, so the defaults give a first look after 500 ms and give up
    // after 20 × 500 ms = 10 s. A match ends the search early.
    for (int pass = 0; pass < timings.search_passes && !printer; ++pass) {
        std::this_thread::sleep_for(timings.search_pass);
        auto devices = central.devices(adapter);
        if (!devices) {
            (void)central.stop_discovery(adapter);
            return std::unexpected(devices.error().text);
        }
        // The address is compared as is, so a difference in letter case means no match.
        auto match = std::find_if(devices->begin(), devices->end(),
                                  [&](const auto& device) { return device.address == device_id; });
        if (match != devices->end())
            printer = std::move(*match);
    }
    (void)central.stop_discovery(adapter);
    if (!printer)
        return std::unexpected(std::string(kNotFound));

    // Only a definite yes spares the connect.
    auto connected = central.is_connected(*printer);
    if (!connected || !*connected) {
        if (auto made = central.connect(*printer, timings.connect); !made) {
            if (made.error().timed_out)
                return std::unexpected(std::string(kConnectTimedOut));
            return std::unexpected(
                fmt::format("Bluetooth yazıcıya bağlanılamadı: {}", made.error().text));
        }
    }

    // The result is held rather than returned at once, so that the disconnect below also runs
    // after a failed write.
    auto written = ble_write_payload(central, *printer, characteristic_uuid, bytes, timings);
    // Also when we found it connected: leaving it connected would keep the phone (or the next
    // request) from reaching it.
    (void)central.disconnect(*printer, timings.disconnect);
    return written;
}

std::expected<void, std::string> ble_write_payload(bluez::Central& central,
                                                   const bluez::Device& device,
                                                   std::string_view characteristic_uuid,
                                                   std::span<const std::uint8_t> bytes,
                                                   const BleTimings& timings) {
    if (auto resolved = central.resolve_services(device, timings.services); !resolved) {
        if (resolved.error().timed_out)
            return std::unexpected(std::string("BLE servis keşfi zaman aşımına uğradı."));
        return std::unexpected(fmt::format("BLE servisleri okunamadı: {}", resolved.error().text));
    }
    auto characteristics = central.characteristics(device);
    if (!characteristics) {
        return std::unexpected(
            fmt::format("BLE servisleri okunamadı: {}", characteristics.error().text));
    }

    // `target` points into `characteristics`, so that list must stay alive and unchanged until the
    // last write.
    const bluez::Characteristic* target =
        choose_characteristic(*characteristics, expand_uuid(characteristic_uuid));
    if (!target)
        return std::unexpected(std::string("Yazılabilir BLE karakteristiği bulunamadı."));
    // Writes without response are preferred whenever the characteristic offers them, also when it
    // was picked by UUID.
    auto type = (target->properties & bluez::property::kWriteWithoutResponse) != 0
                    ? bluez::WriteType::WithoutResponse
                    : bluez::WriteType::WithResponse;

    // With 180-byte chunks, 400 bytes go out as 180, 180 and 40; std::min shortens the last one.
    // Empty input writes nothing and still succeeds. A failure ends the loop at once, with the
    // earlier chunks already sent.
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunkSize) {
        auto chunk = bytes.subspan(offset, std::min(kChunkSize, bytes.size() - offset));
        if (auto sent = central.write(*target, chunk, type, timings.write); !sent) {
            if (sent.error().timed_out)
                return std::unexpected(std::string("BLE yazma zaman aşımına uğradı."));
            return std::unexpected(fmt::format("BLE yazma hatası: {}", sent.error().text));
        }
        // Small printers drop data that arrives faster than their buffer drains.
        std::this_thread::sleep_for(timings.chunk_pause);
    }
    // ble_print disconnects as soon as this returns, so by default the link stays up for 20 + 400
    // = 420 ms after the last chunk.
    std::this_thread::sleep_for(timings.tail);
    return {};
}

void to_json(nlohmann::ordered_json& json, const BleDevice& device) {
    json = nlohmann::ordered_json{{"id", device.id}, {"name", device.name}, {"rssi", device.rssi}};
}

std::expected<std::vector<BleDevice>, std::string> scan_ble_devices(
    std::chrono::milliseconds scan_time) {
    auto session = first_adapter();
    if (!session)
        return std::unexpected(session.error());
    auto& [central, adapter] = *session;

    if (auto started = central.start_discovery(adapter); !started)
        return std::unexpected(scan_failed(started.error()));
    std::this_thread::sleep_for(scan_time);
    // The list is taken while discovery still runs, and its error is checked only after the stop,
    // so a failed read doesn't leave the scan on.
    auto seen = central.devices(adapter);
    (void)central.stop_discovery(adapter);
    if (!seen)
        return std::unexpected(seen.error().text);

    std::vector<BleDevice> devices;
    for (auto& device : *seen) {
        if (!device.name || is_blank(*device.name))
            continue;
        // A device without a reported signal counts as -100, which places it behind one at -60,
        // for example.
        devices.push_back({std::move(device.address), std::move(*device.name),
                           device.rssi.value_or(std::int16_t{-100})});
    }
    // Values nearer zero are stronger, so -50 comes before -70; devices with equal signal keep the
    // order in which they were listed.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const BleDevice& a, const BleDevice& b) { return a.rssi > b.rssi; });
    return devices;
}

}  // namespace vost::printer::ble
