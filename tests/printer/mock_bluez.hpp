/*
 * Starts the mock as a child process, fills it with objects through D-Bus calls and reads its log
 * file back as a list of calls. The constructor returns only once org.bluez is owned on the bus,
 * so the add functions can be used straight away. A test normally adds the adapter, then devices,
 * then their services, because each object's path and properties refer to the one above it.
 * Behaviour is passed along as Python text that the mock runs when a method is called. The
 * destructor ends the child and waits for it.
 */
#pragma once
// BlueZ played by python3-dbusmock's bluez5 template on the test's private bus, with GATT
// services and characteristics added as plain mock objects. Every call the mock receives is
// written to its log with a millisecond time stamp; writes to a characteristic add a line of
// their own ("WRITE <path> <hex> <type>") so tests can read back what was sent and when.
//
// The test binary runs under dbus-run-session; the mock takes the session bus as the system bus.

#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

// POSIX leaves it to the program to declare this; posix_spawn below needs it to hand the
// environment on.
extern char** environ;

namespace vost::testing {

// One log line split at its first space.
struct MockCall {
    double time = 0;   // seconds, to the millisecond
    std::string text;  // "Connect", "WRITE /org/… 1b40 command", …
};

struct MockCharacteristic {
    std::string uuid;
    std::vector<std::string> flags;  // "write", "write-without-response", "notify", …
    // If this code raises, the WRITE line is not reached, so a failed write does not count as
    // sent.
    std::string write_code;          // extra Python run before a write is logged
};

// An optional left empty means the property is absent from the object, which differs from an empty
// text or a 0.
struct MockDevice {
    std::string address;
    std::optional<std::string> name;   // "Name"
    std::optional<std::string> alias;  // "Alias"
    std::optional<int> rssi;
    bool connected = false;
    bool resolves_services = true;  // whether connecting sets ServicesResolved
    // Runs before any property changes: if it raises, the Connect call fails and Connected keeps
    // its value.
    std::string connect_code;       // Python run first in Connect (may raise or sleep)
};

// D-Bus object paths allow no colons, so "AA:BB:CC:DD:EE:FF" becomes
// "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF". Letter case is kept, so the address must be spelled the
// same way everywhere.
inline std::string device_path(const std::string& address) {
    std::string path = "/org/bluez/hci0/dev_" + address;
    for (auto& c : path)
        if (c == ':')
            c = '_';
    return path;
}

class MockBluez {
  public:
    // Sets the system bus to the session bus of dbus-run-session; throws outside it.
    static void use_session_bus_as_system_bus() {
        const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!session)
            throw std::runtime_error("run this test under dbus-run-session");
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", session, 1);
    }

    explicit MockBluez(const std::filesystem::path& log) : log_(log) {
        // Must come before the spawn: the child gets a copy of the environment, and --system makes
        // it connect to the address set here.
        use_session_bus_as_system_bus();
        std::vector<std::string> args = {"/usr/bin/python3", "-m",     "dbusmock", "--system",
                                         "--template",       "bluez5", "-l",       log.string()};
        // The pointers lead into the strings of `args`, which must not change before the spawn.
        // The null entry ends the list.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start python3-dbusmock");

        GError* error = nullptr;
        // A connection of its own, not GLib's shared one, so that stop() can close it without
        // cutting off the code under test. MESSAGE_BUS_CONNECTION makes GLib introduce itself to
        // the bus, which has to happen before the bus routes calls.
        bus_ = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SYSTEM_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (!bus_)
            throw std::runtime_error(take(error));
        // Python needs a moment to start. The 200 rounds with pauses of 50 ms wait about 10
        // seconds in total, and a failed query counts as "not owned yet".
        for (int i = 0; i < 200; ++i) {
            GVariant* reply = g_dbus_connection_call_sync(
                bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", g_variant_new("(s)", "org.bluez"), G_VARIANT_TYPE("(b)"),
                G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
            gboolean owned = FALSE;
            if (reply) {
                g_variant_get(reply, "(b)", &owned);
                g_variant_unref(reply);
            }
            if (owned)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // A constructor that throws gets no destructor call, so the child has to be ended here.
        stop();
        throw std::runtime_error("python3-dbusmock did not take org.bluez");
    }

    ~MockBluez() { stop(); }
    MockBluez(const MockBluez&) = delete;
    MockBluez& operator=(const MockBluez&) = delete;

    // Adapter hci0. BlueZ starts a scan without a discovery filter; the template's adapter
    // refuses to unless `filterless_scan` puts BlueZ's behaviour in its place.
    void add_adapter(bool filterless_scan = true) {
        call("/org/bluez", "org.bluez.Mock", "AddAdapter", g_variant_new("(ss)", "hci0", "host"));
        if (!filterless_scan)
            return;
        std::string path = "/org/bluez/hci0";
        // Redefines a method the template already has. The code sets Discovering in the mock's
        // property table and emits no signal itself.
        add_method(path, "org.bluez.Adapter1", "StartDiscovery", "", "",
                   "self.props['org.bluez.Adapter1']['Discovering'] = "
                   "dbus.Boolean(True, variant_level=1)");
        add_method(path, "org.bluez.Adapter1", "StopDiscovery", "", "",
                   "self.props['org.bluez.Adapter1']['Discovering'] = "
                   "dbus.Boolean(False, variant_level=1)");
    }

    // A device on hci0 with exactly the properties given.
    void add_device(const MockDevice& device) {
        GVariantBuilder props;
        g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&props, "{sv}", "Address",
                              g_variant_new_string(device.address.c_str()));
        g_variant_builder_add(&props, "{sv}", "Adapter",
                              g_variant_new_object_path("/org/bluez/hci0"));
        if (device.name)
            g_variant_builder_add(&props, "{sv}", "Name",
                                  g_variant_new_string(device.name->c_str()));
        if (device.alias)
            g_variant_builder_add(&props, "{sv}", "Alias",
                                  g_variant_new_string(device.alias->c_str()));
        // RSSI is a signed 16-bit value in BlueZ's interface; a different integer type would not
        // match for a typed reader.
        if (device.rssi)
            g_variant_builder_add(&props, "{sv}", "RSSI",
                                  g_variant_new_int16(static_cast<gint16>(*device.rssi)));
        g_variant_builder_add(&props, "{sv}", "Connected", g_variant_new_boolean(device.connected));
        // A device that starts out connected has its services resolved at once, unless
        // resolves_services is false.
        g_variant_builder_add(&props, "{sv}", "ServicesResolved",
                              g_variant_new_boolean(device.connected && device.resolves_services));

        std::string set = "self.props['org.bluez.Device1']";
        // The test's code comes first, on lines of its own, so it must be complete statements
        // without indentation. With resolves_services false a connect sets Connected to True and
        // ServicesResolved to False, which lets a test play a device whose services never appear.
        std::string connect = fmt::format(
            "{}\n{}['Connected'] = dbus.Boolean(True, variant_level=1)\n"
            "{}['ServicesResolved'] = dbus.Boolean({}, variant_level=1)",
            device.connect_code, set, set, device.resolves_services ? "True" : "False");
        std::string disconnect = fmt::format(
            "{0}['Connected'] = dbus.Boolean(False, variant_level=1)\n"
            "{0}['ServicesResolved'] = dbus.Boolean(False, variant_level=1)",
            set);
        // Each entry is a method's name, its input signature, its output signature and its Python
        // body.
        GVariantBuilder methods;
        g_variant_builder_init(&methods, G_VARIANT_TYPE("a(ssss)"));
        g_variant_builder_add(&methods, "(ssss)", "Connect", "", "", connect.c_str());
        g_variant_builder_add(&methods, "(ssss)", "Disconnect", "", "", disconnect.c_str());
        // g_variant_new takes over the contents of both builders, so they need no ending or
        // freeing here.
        call("/", "org.freedesktop.DBus.Mock", "AddObject",
             g_variant_new("(ssa{sv}a(ssss))", device_path(device.address).c_str(),
                           "org.bluez.Device1", &props, &methods));
    }

    // One primary service with the characteristics in the order given; returns their paths.
    std::vector<std::string> add_service(const std::string& address, const std::string& uuid,
                                         const std::vector<MockCharacteristic>& characteristics,
                                         int number = 0x10) {
        // The default 0x10 gives ".../service0010" with characteristics "char0011", "char0012" and
        // so on. A second service on the same device needs another number, or its path would
        // repeat.
        std::string service = fmt::format("{}/service{:04x}", device_path(address), number);
        GVariantBuilder props;
        g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&props, "{sv}", "UUID", g_variant_new_string(uuid.c_str()));
        g_variant_builder_add(&props, "{sv}", "Primary", g_variant_new_boolean(TRUE));
        g_variant_builder_add(&props, "{sv}", "Device",
                              g_variant_new_object_path(device_path(address).c_str()));
        // The nullptr stands for an empty method list.
        call("/", "org.freedesktop.DBus.Mock", "AddObject",
             g_variant_new("(ssa{sv}a(ssss))", service.c_str(), "org.bluez.GattService1", &props,
                           nullptr));

        std::vector<std::string> paths;
        int handle = number + 1;
        for (const auto& c : characteristics) {
            std::string path = fmt::format("{}/char{:04x}", service, handle++);
            GVariantBuilder cprops;
            g_variant_builder_init(&cprops, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&cprops, "{sv}", "UUID", g_variant_new_string(c.uuid.c_str()));
            g_variant_builder_add(&cprops, "{sv}", "Service",
                                  g_variant_new_object_path(service.c_str()));
            GVariantBuilder flags;
            g_variant_builder_init(&flags, G_VARIANT_TYPE_STRING_ARRAY);
            for (const auto& flag : c.flags)
                g_variant_builder_add(&flags, "s", flag.c_str());
            // The "v" in "{sv}" wants a finished value, so this builder has to be ended first,
            // unlike those passed as arrays.
            g_variant_builder_add(&cprops, "{sv}", "Flags", g_variant_builder_end(&flags));
            // The bytes 1b 40 sent with type "command" are logged as "WRITE <path> 1b40 command";
            // without a type the line ends after the hex and a space. This text is a fmt format,
            // so a brace added to it must be doubled, while braces in write_code pass through
            // untouched.
            std::string write = fmt::format(
                "{}\nself.log('WRITE %s %s %s' % (self.path, bytes(args[0]).hex(), "
                "args[1].get('type', '')))",
                c.write_code);
            GVariantBuilder methods;
            g_variant_builder_init(&methods, G_VARIANT_TYPE("a(ssss)"));
            g_variant_builder_add(&methods, "(ssss)", "WriteValue", "aya{sv}", "", write.c_str());
            call("/", "org.freedesktop.DBus.Mock", "AddObject",
                 g_variant_new("(ssa{sv}a(ssss))", path.c_str(), "org.bluez.GattCharacteristic1",
                               &cprops, &methods));
            paths.push_back(path);
        }
        return paths;
    }

    // The object at `path` must exist already. `code` is the Python body, which finds the call's
    // arguments in `args`.
    void add_method(const std::string& path, const std::string& interface, const std::string& name,
                    const std::string& in, const std::string& out, const std::string& code) {
        call(path, "org.freedesktop.DBus.Mock", "AddMethod",
             g_variant_new("(sssss)", interface.c_str(), name.c_str(), in.c_str(), out.c_str(),
                           code.c_str()));
    }

    // Every line of the mock's log, in order.
    std::vector<MockCall> calls() const {
        // Reads the file afresh each time, so a later call also sees newer lines. A file that
        // cannot be opened gives an empty list.
        std::vector<MockCall> result;
        std::ifstream in(log_);
        std::string line;
        while (std::getline(in, line)) {
            auto space = line.find(' ');
            if (space == std::string::npos)
                continue;
            // "12.345 Connect" becomes time 12.345 and text "Connect". A line that has a space but
            // does not start with a number makes stod throw.
            result.push_back({std::stod(line.substr(0, space)), line.substr(space + 1)});
        }
        return result;
    }

    // The calls whose text starts with `prefix`.
    std::vector<MockCall> calls(const std::string& prefix) const {
        std::vector<MockCall> result;
        // Case matters: "WRITE" finds the lines logged by characteristics but not the mock's own
        // "WriteValue" entries. Moving is fine because calls() returned a fresh list.
        for (auto& c : calls())
            if (c.text.starts_with(prefix))
                result.push_back(std::move(c));
        return result;
    }

  private:
    // Frees the error, so the caller must not use the pointer afterwards. Null is allowed and
    // gives a general text.
    static std::string take(GError* error) {
        std::string text = error ? error->message : "unknown error";
        if (error)
            g_error_free(error);
        return text;
    }

    // Sends one setup call and waits up to 5 seconds. An error reply becomes an exception naming
    // the method, so a mistake in the setup shows where it is made. The floating `parameters` are
    // consumed by the call.
    void call(const std::string& path, const char* interface, const char* method,
              GVariant* parameters) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus_, "org.bluez", path.c_str(), interface, method, parameters, nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (!reply)
            throw std::runtime_error(fmt::format("mock {}: {}", method, take(error)));
        g_variant_unref(reply);
    }

    // Can run twice, because the members are reset once they are dealt with.
    void stop() {
        if (bus_) {
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
            bus_ = nullptr;
        }
        // The check matters: kill with pid -1 would signal every process the user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            // waitpid has returned by now, so the child is gone and leaves no zombie when the next
            // mock starts.
            pid_ = -1;
        }
    }

    std::filesystem::path log_;
    pid_t pid_ = -1;
    GDBusConnection* bus_ = nullptr;
};

}  // namespace vost::testing
