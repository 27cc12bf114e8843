/*
 * Blocking Bluetooth LE client that talks to BlueZ over D-Bus. Operations on adapters, devices and
 * characteristics all end in Impl::call(), one synchronous method call with its own time-out,
 * whose failures to_error() turns into an Error. Adapters, devices and characteristics are read
 * from a new GetManagedObjects snapshot each time and nothing is cached, so a result describes
 * only the moment of the call. The usual order is open, discovery, devices, connect,
 * resolve_services, characteristics, write, because BlueZ publishes a device's characteristics
 * only once its services are resolved.
 */
#include "platform/linux.bluez.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/private/gobject_ptr.hpp"

namespace vost::platform::bluez {
namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kAdapterInterface = "org.bluez.Adapter1";
constexpr const char* kDeviceInterface = "org.bluez.Device1";
constexpr const char* kCharacteristicInterface = "org.bluez.GattCharacteristic1";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kObjectManagerInterface = "org.freedesktop.DBus.ObjectManager";

// Calls that the flow gives no limit of its own (listing, properties) still end.
constexpr std::chrono::milliseconds kBookkeepingTimeout{10'000};
// Pause between two reads of ServicesResolved in resolve_services().
constexpr std::chrono::milliseconds kResolvePoll{20};

// A VariantPtr owns one full reference. Floating variants, such as fresh call parameters, are not
// put in one, because the call that receives them takes them over.
struct VariantUnref {
    void operator()(GVariant* value) const {
        if (value)
            g_variant_unref(value);
    }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

struct ErrorFree {
    void operator()(GError* error) const {
        if (error)
            g_error_free(error);
    }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Takes ownership of raw, which must not be null and is freed on return; callers must not use it
// afterwards.
Error to_error(GError* raw) {
    ErrorPtr error(raw);
    Error result;
    // Only GLib's own time-out code sets the flag. An error that BlueZ sends back leaves it false,
    // even when its text speaks of a time-out.
    result.timed_out = g_error_matches(raw, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    std::string name;
    if (g_dbus_error_is_remote_error(raw)) {
        // The name is read before stripping, which removes it from the message:
        // "GDBus.Error:org.bluez.Error.Failed: Busy" becomes "Busy". It is kept for the case where
        // no text remains.
        gchar* remote = g_dbus_error_get_remote_error(raw);
        if (remote)
            name = remote;
        g_free(remote);
        g_dbus_error_strip_remote_error(raw);
    }
    result.text = raw->message && *raw->message ? raw->message : name;
    return result;
}

// Zero and negative times become 1 ms, since GDBus reads -1 as a request for its default time-out.
// Values too large for an int are cut to INT_MAX instead of wrapping.
int to_msec(std::chrono::milliseconds timeout) {
    return static_cast<int>(std::clamp<long long>(timeout.count(), 1, INT_MAX));
}

// Accepts strings and object paths, because BlueZ gives "Adapter" as a path. A property that is
// missing or has another type yields nullopt.
std::optional<std::string> string_property(GVariant* properties, const char* name) {
    VariantPtr value(g_variant_lookup_value(properties, name, G_VARIANT_TYPE_STRING));
    if (!value)
        value.reset(g_variant_lookup_value(properties, name, G_VARIANT_TYPE_OBJECT_PATH));
    if (!value)
        return std::nullopt;
    return std::string(g_variant_get_string(value.get(), nullptr));
}

// Turns BlueZ's flag words into one byte: "read" and "notify" give 0x02 | 0x10 = 0x12. Unknown
// words are ignored, and a missing "Flags" gives 0.
std::uint8_t property_bits(GVariant* properties) {
    static constexpr std::pair<std::string_view, std::uint8_t> kFlags[] = {
        {"broadcast", property::kBroadcast},
        {"read", property::kRead},
        {"write-without-response", property::kWriteWithoutResponse},
        {"write", property::kWrite},
        {"notify", property::kNotify},
        {"indicate", property::kIndicate},
        {"authenticated-signed-writes", property::kSignedWrite},
        {"extended-properties", property::kExtendedProperties},
    };
    VariantPtr flags(g_variant_lookup_value(properties, "Flags", G_VARIANT_TYPE_STRING_ARRAY));
    if (!flags)
        return 0;
    std::uint8_t bits = 0;
    gsize count = 0;
    // The array is newly allocated but its strings still belong to flags, so g_free() on the array
    // alone is enough.
    const gchar** texts = g_variant_get_strv(flags.get(), &count);
    for (gsize i = 0; i < count; ++i) {
        for (auto [flag, bit] : kFlags) {
            if (flag == texts[i])
                bits |= bit;
        }
    }
    g_free(texts);
    return bits;
}

struct ManagedObject {
    std::string path;
    // Has a reference of its own, so the object outlives the reply it was read from.
    VariantPtr interfaces;  // a{sa{sv}}

    // The properties of `interface` (a{sv}), or null when the object does not have it.
    VariantPtr properties(const char* interface) const {
        return VariantPtr(
            g_variant_lookup_value(interfaces.get(), interface, G_VARIANT_TYPE_VARDICT));
    }
};

}  // namespace

struct Central::Impl {
    g_object_ptr<GDBusConnection> bus;

    ~Impl() {
        // Closing tells the bus we are gone, so BlueZ drops our discovery session too.
        if (bus)
            g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    }

    // A floating parameters value is consumed by the call. A null reply_type accepts any reply;
    // otherwise a reply of another type comes back as an error.
    Result<VariantPtr> call(const std::string& path, const char* interface, const char* method,
                            GVariant* parameters, const GVariantType* reply_type,
                            std::chrono::milliseconds timeout) {
        // GLib sets error exactly when the reply is null, so to_error() never receives a null
        // pointer.
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus.get(), kService, path.c_str(), interface, method, parameters, reply_type,
            G_DBUS_CALL_FLAGS_NONE, to_msec(timeout), nullptr, &error);
        if (!reply)
            return std::unexpected(to_error(error));
        return VariantPtr(reply);
    }

    // Asks BlueZ for the current value instead of a cached one. The type is not checked here; that
    // is left to the caller.
    Result<VariantPtr> property(const std::string& path, const char* interface, const char* name) {
        auto reply = call(path, kPropertiesInterface, "Get", g_variant_new("(ss)", interface, name),
                          G_VARIANT_TYPE("(v)"), kBookkeepingTimeout);
        if (!reply)
            return std::unexpected(reply.error());
        GVariant* value = nullptr;
        // Unpacks the inner value of "(v)" with a new reference, so it stays valid after reply is
        // released.
        g_variant_get(reply->get(), "(v)", &value);
        return VariantPtr(value);
    }

    Result<bool> bool_property(const std::string& path, const char* interface, const char* name) {
        auto value = property(path, interface, name);
        if (!value)
            return std::unexpected(value.error());
        // g_variant_get_boolean() requires a boolean, so any other type is reported as an Error
        // before it is called.
        if (!g_variant_is_of_type(value->get(), G_VARIANT_TYPE_BOOLEAN))
            return std::unexpected(Error{std::string(name) + " is not a boolean", false});
        return g_variant_get_boolean(value->get()) != FALSE;
    }

    Result<std::vector<ManagedObject>> managed_objects() {
        // BlueZ keeps its object manager at the root path, so one call returns adapters, devices
        // and characteristics together; callers filter by interface.
        auto reply = call("/", kObjectManagerInterface, "GetManagedObjects", nullptr,
                          G_VARIANT_TYPE("(a{oa{sa{sv}}})"), kBookkeepingTimeout);
        if (!reply)
            return std::unexpected(reply.error());
        std::vector<ManagedObject> objects;
        VariantPtr all(g_variant_get_child_value(reply->get(), 0));
        GVariantIter iter;
        g_variant_iter_init(&iter, all.get());
        const gchar* path = nullptr;
        GVariant* interfaces = nullptr;
        // "&o" borrows the path, which is copied into the std::string, while "@" hands over a new
        // reference for the VariantPtr. g_variant_iter_next() leaves that reference to the caller;
        // g_variant_iter_loop() would release it again.
        while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &path, &interfaces))
            objects.push_back({path, VariantPtr(interfaces)});
        return objects;
    }
};

Central::Central(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here because unique_ptr needs the complete Impl to
// delete it. A moved-from Central has no Impl and may only be assigned to or destroyed.
Central::Central(Central&&) noexcept = default;
Central& Central::operator=(Central&&) noexcept = default;
Central::~Central() = default;

Result<Central> Central::open() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!address)
        return std::unexpected(to_error(error));
    // Not the process-wide shared connection: that one may end the process when the bus goes.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    // Freed before the result is checked, so the success and failure paths both release it.
    g_free(address);
    if (!bus)
        return std::unexpected(to_error(error));
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    auto impl = std::make_unique<Impl>();
    impl->bus = adopt(bus);
    return Central(std::move(impl));
}

Result<std::vector<Adapter>> Central::adapters() {
    auto objects = impl_->managed_objects();
    if (!objects)
        return std::unexpected(objects.error());
    std::vector<Adapter> adapters;
    for (const auto& object : *objects) {
        // Tests only whether the interface is present; the temporary VariantPtr releases the
        // properties at once.
        if (object.properties(kAdapterInterface))
            adapters.push_back({object.path});
    }
    // The order is by text, not by number: hci0, hci1, hci10, hci2.
    std::sort(adapters.begin(), adapters.end(),
              [](const Adapter& a, const Adapter& b) { return a.path < b.path; });
    return adapters;
}

// Returns when BlueZ has accepted the request, not when devices are found; those show up in later
// devices() calls. The session belongs to this connection, so the same Central must stop it.
Result<void> Central::start_discovery(const Adapter& adapter) {
    auto reply = impl_->call(adapter.path, kAdapterInterface, "StartDiscovery", nullptr, nullptr,
                             kBookkeepingTimeout);
    if (!reply)
        return std::unexpected(reply.error());
    return {};
}

Result<void> Central::stop_discovery(const Adapter& adapter) {
    auto reply = impl_->call(adapter.path, kAdapterInterface, "StopDiscovery", nullptr, nullptr,
                             kBookkeepingTimeout);
    if (!reply)
        return std::unexpected(reply.error());
    return {};
}

Result<std::vector<Device>> Central::devices(const Adapter& adapter) {
    auto objects = impl_->managed_objects();
    if (!objects)
        return std::unexpected(objects.error());
    std::vector<Device> devices;
    for (const auto& object : *objects) {
        VariantPtr properties = object.properties(kDeviceInterface);
        // A device without an "Adapter" property compares as nullopt, which never equals a path,
        // so it is skipped too.
        if (!properties || string_property(properties.get(), "Adapter") != adapter.path)
            continue;
        Device device;
        device.path = object.path;
        device.address = string_property(properties.get(), "Address").value_or("");
        device.name = string_property(properties.get(), "Name");
        // Absent when BlueZ has no current reading; rssi then stays empty, so it cannot be
        // mistaken for a measured 0 dBm.
        VariantPtr rssi(g_variant_lookup_value(properties.get(), "RSSI", G_VARIANT_TYPE_INT16));
        if (rssi)
            device.rssi = g_variant_get_int16(rssi.get());
        devices.push_back(std::move(device));
    }
    return devices;
}

Result<bool> Central::is_connected(const Device& device) {
    return impl_->bool_property(device.path, kDeviceInterface, "Connected");
}

// A time-out ends only the wait here: BlueZ is not told to stop and may still complete the
// connection.
Result<void> Central::connect(const Device& device, std::chrono::milliseconds timeout) {
    auto reply = impl_->call(device.path, kDeviceInterface, "Connect", nullptr, nullptr, timeout);
    if (!reply)
        return std::unexpected(reply.error());
    return {};
}

Result<void> Central::disconnect(const Device& device, std::chrono::milliseconds timeout) {
    auto reply =
        impl_->call(device.path, kDeviceInterface, "Disconnect", nullptr, nullptr, timeout);
    if (!reply)
        return std::unexpected(reply.error());
    return {};
}

Result<void> Central::resolve_services(const Device& device, std::chrono::milliseconds timeout) {
    // The steady clock keeps the deadline right when the system time is changed.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto resolved = impl_->bool_property(device.path, kDeviceInterface, "ServicesResolved");
        if (!resolved)
            return std::unexpected(resolved.error());
        if (*resolved)
            return {};
        // Gives up when the next sleep would pass the deadline. With 50 ms and instant replies it
        // reads at 0, 20 and 40 ms and stops there, since 40 + 20 > 50. The property is read at
        // least once, even with a zero time-out.
        if (std::chrono::steady_clock::now() + kResolvePoll > deadline)
            return std::unexpected(Error{"services were not resolved in time", true});
        std::this_thread::sleep_for(kResolvePoll);
    }
}

Result<std::vector<Characteristic>> Central::characteristics(const Device& device) {
    auto objects = impl_->managed_objects();
    if (!objects)
        return std::unexpected(objects.error());
    // The slash keeps out devices whose path merely begins the same: "/x/dev_1" would also match
    // "/x/dev_10/service".
    std::string prefix = device.path + "/";
    std::vector<Characteristic> found;
    for (const auto& object : *objects) {
        if (!object.path.starts_with(prefix))
            continue;
        VariantPtr properties = object.properties(kCharacteristicInterface);
        if (!properties)
            continue;
        std::string uuid = string_property(properties.get(), "UUID").value_or("");
        // ASCII lower-casing does not depend on the locale, so UUIDs compare and sort the same
        // everywhere.
        std::transform(uuid.begin(), uuid.end(), uuid.begin(),
                       [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
        found.push_back({object.path, std::move(uuid), property_bits(properties.get())});
    }
    // The path breaks ties, so characteristics that share a UUID keep a stable order between
    // calls.
    std::sort(found.begin(), found.end(), [](const Characteristic& a, const Characteristic& b) {
        return std::tie(a.uuid, a.path) < std::tie(b.uuid, b.path);
    });
    return found;
}

Result<void> Central::write(const Characteristic& characteristic,
                            std::span<const std::uint8_t> bytes, WriteType type,
                            std::chrono::milliseconds timeout) {
    // Copies the bytes, so the span need not outlive this line. The value is floating and is taken
    // over by "@ay" below.
    GVariant* value = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // "request" asks the device to acknowledge the write, while "command" does not, so success
    // with WithoutResponse does not show that the device received the bytes.
    g_variant_builder_add(
        &options, "{sv}", "type",
        g_variant_new_string(type == WriteType::WithResponse ? "request" : "command"));
    // "a{sv}" consumes the builder, so options needs no clearing on either path.
    auto reply = impl_->call(characteristic.path, kCharacteristicInterface, "WriteValue",
                             g_variant_new("(@aya{sv})", value, &options), nullptr, timeout);
    if (!reply)
        return std::unexpected(reply.error());
    return {};
}

}  // namespace vost::platform::bluez
