#pragma once
// Bluetooth LE receipt printers: found by scanning, written through a GATT characteristic in
// paced chunks. Every request starts afresh (new bus connection, new scan) and keeps nothing.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux.bluez.hpp"

namespace vost::printer::ble {

// Waits of the print flow; tests shorten them.
struct BleTimings {
    int search_passes = 20;
    std::chrono::milliseconds search_pass{500};
    std::chrono::milliseconds connect{12'000};
    std::chrono::milliseconds services{10'000};
    std::chrono::milliseconds write{10'000};  // per chunk
    std::chrono::milliseconds chunk_pause{20};
    std::chrono::milliseconds tail{400};  // after the last chunk's pause
    std::chrono::milliseconds disconnect{5'000};
};

inline constexpr std::size_t kChunkSize = 180;

// " 2AF1 " → "00002af1-0000-1000-8000-00805f9b34fb"; other texts are only trimmed and
// lower-cased.
std::string expand_uuid(std::string_view uuid);

struct AdapterSession {
    platform::bluez::Central central;
    platform::bluez::Adapter adapter;
};

// The system's first Bluetooth adapter, on a bus connection of its own.
std::expected<AdapterSession, std::string> first_adapter();

// Finds the printer whose address is `device_id` (exactly), connects, writes `bytes` to the
// characteristic chosen by `characteristic_uuid` (or the first writable one) and disconnects.
std::expected<void, std::string> ble_print(std::string_view device_id,
                                           std::string_view characteristic_uuid,
                                           std::span<const std::uint8_t> bytes,
                                           const BleTimings& timings = {});

// The connected part of `ble_print`: services, characteristic choice, chunked writes.
std::expected<void, std::string> ble_write_payload(platform::bluez::Central& central,
                                                   const platform::bluez::Device& device,
                                                   std::string_view characteristic_uuid,
                                                   std::span<const std::uint8_t> bytes,
                                                   const BleTimings& timings = {});

struct BleDevice {
    std::string id;
    std::string name;
    std::int16_t rssi = -100;

    friend bool operator==(const BleDevice&, const BleDevice&) = default;
};

// "id", "name", "rssi".
void to_json(nlohmann::ordered_json& json, const BleDevice& device);

// Named devices seen during a scan of `scan_time`, strongest signal first.
std::expected<std::vector<BleDevice>, std::string> scan_ble_devices(
    std::chrono::milliseconds scan_time);

}  // namespace vost::printer::ble
