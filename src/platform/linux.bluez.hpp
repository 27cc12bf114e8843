#pragma once
// A Bluetooth LE central through BlueZ on the system bus. Plain C++ on the outside; every call
// blocks for at most its time-out and needs no running main loop, so it can be used from any
// worker thread. One `Central` is one private bus connection: BlueZ ends what it started for us
// (a discovery session, say) when the connection closes.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vost::platform::bluez {

struct Error {
    std::string text;  // BlueZ's or the bus library's text, without the remote error's name
    bool timed_out = false;
};

template <class T>
using Result = std::expected<T, Error>;

struct Adapter {
    std::string path;  // "/org/bluez/hci0"
};

struct Device {
    std::string path;
    std::string address;               // "AA:BB:CC:DD:EE:FF": the device's identifier
    std::optional<std::string> name;   // the advertised name ("Name", never the alias)
    std::optional<std::int16_t> rssi;  // dBm, when seen by the current scan
};

// Characteristic property bits, numbered as Bluetooth defines them.
namespace property {
inline constexpr std::uint8_t kBroadcast = 0x01;
inline constexpr std::uint8_t kRead = 0x02;
inline constexpr std::uint8_t kWriteWithoutResponse = 0x04;
inline constexpr std::uint8_t kWrite = 0x08;
inline constexpr std::uint8_t kNotify = 0x10;
inline constexpr std::uint8_t kIndicate = 0x20;
inline constexpr std::uint8_t kSignedWrite = 0x40;
inline constexpr std::uint8_t kExtendedProperties = 0x80;
}  // namespace property

struct Characteristic {
    std::string path;
    std::string uuid;  // lower-case, hyphenated
    std::uint8_t properties = 0;
};

enum class WriteType { WithResponse, WithoutResponse };

class Central {
  public:
    // A private connection to the system bus ($DBUS_SYSTEM_BUS_ADDRESS when set).
    static Result<Central> open();

    Central(Central&&) noexcept;
    Central& operator=(Central&&) noexcept;
    ~Central();

    // In object path order (hci0 first).
    Result<std::vector<Adapter>> adapters();
    // Without a discovery filter.
    Result<void> start_discovery(const Adapter& adapter);
    Result<void> stop_discovery(const Adapter& adapter);
    // Every device the adapter knows, in the order BlueZ lists them.
    Result<std::vector<Device>> devices(const Adapter& adapter);

    Result<bool> is_connected(const Device& device);
    Result<void> connect(const Device& device, std::chrono::milliseconds timeout);
    Result<void> disconnect(const Device& device, std::chrono::milliseconds timeout);
    // Waits until BlueZ has read the device's GATT services.
    Result<void> resolve_services(const Device& device, std::chrono::milliseconds timeout);
    // The device's characteristics in ascending order of UUID (object path for equal UUIDs).
    Result<std::vector<Characteristic>> characteristics(const Device& device);
    Result<void> write(const Characteristic& characteristic, std::span<const std::uint8_t> bytes,
                       WriteType type, std::chrono::milliseconds timeout);

  private:
    struct Impl;
    explicit Central(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vost::platform::bluez
