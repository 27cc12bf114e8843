// The scale service and its fourteen commands through the real dispatcher: settings saved to
// "scales.json", connections to simulated scales on pseudo-terminals, discovery and probing with
// their busy guard, and the service's setup at start.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "baud_scale.hpp"
#include "connection_support.hpp"
#include "lib.hpp"
#include "scale/service/service.hpp"
#include "support/child_process.hpp"
#include "support/eventually.hpp"
#include "support/recording_frontend.hpp"
#include "support/scoped_env.hpp"

namespace vost::scale::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using platform::AppHandle;
using platform::Invocation;
using platform::Responder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using vost::testing::RecordingFrontend;

// Short waits keep discovery and connection tests quick. kTimings takes kFast as its discovery
// part, so both kinds of work in the fixture's service run on these values.
constexpr DiscoveryTimings kFast{80ms, 10ms, 40ms, 2};
constexpr ServiceTimings kTimings{{200ms, 100ms, 8, 3}, kFast};

const std::string kMtSics = "S S     12.345 g\r\n";

// What a command answered. On failure the value is an object with kind, code and message when the
// service refused, but a plain string when the framework did.
struct Answer {
    bool ok;
    Json value;
};

using vost::testing::eventually;

// Builds the complete error object, so comparing with it also fails on an extra field or a
// different key order.
Json scale_error(const char* kind, const char* code, const std::string& message) {
    return Json{{"kind", kind}, {"code", code}, {"message", message}};
}

// A valid config that tests copy and then spoil in one place. With auto_connect left at true,
// saving it also starts a connection; tests that want no background traffic pass false.
Json serial_scale(const std::string& id, const std::string& port, bool auto_connect = true) {
    return Json{{"id", id},
                {"name", "Terazi " + id},
                {"transport",
                 {{"type", "serial"},
                  {"port", port},
                  {"settings",
                   {{"baudRate", 9600}, {"dataBits", 8}, {"parity", "none"}, {"stopBits", 1}}}}},
                {"protocol", "mt-sics"},
                {"autoConnect", auto_connect}};
}

// Json::parse throws on a missing or half-written file, so the test fails here instead of
// comparing against an empty value.
Json read_json(const fs::path& file) {
    std::ifstream in(file);
    return Json::parse(in);
}

// A factory whose listing breaks the way a library may throw.
class BrokenListing final : public TransportFactory {
  public:
    std::expected<std::unique_ptr<ScaleTransport>, TransportError> open_serial(
        const std::string& port, const SerialSettings&) const override {
        // Opens fail with an ordinary error value; the exception comes from the port listing
        // alone, which keeps the two ways of failing apart.
        return std::unexpected(TransportError::disconnected(port));
    }
    std::expected<std::unique_ptr<ScaleTransport>, TransportError> open_hid(
        const HidDeviceInfo& device) const override {
        return std::unexpected(TransportError::disconnected(device.path));
    }
    std::vector<device::SerialPortInfo> serial_ports() const override {
        throw std::runtime_error("port listing exploded");
    }
    std::vector<HidDeviceInfo> hid_scales() const override { return {}; }
};

// Gives each test its own settings directory, application, device listing and service, and sends
// commands through the real handler. The members depend on their order: app is built from
// frontend, and dir comes first so that it is removed last, after whatever still uses the settings
// file.
class ScaleCommands : public ::testing::Test {
  protected:
    TempDir dir;
    std::shared_ptr<RecordingFrontend> frontend = std::make_shared<RecordingFrontend>();
    AppHandle app = AppHandle::create(vost::testing::test_app_config(), frontend);
    std::shared_ptr<ListingFactory> factory = std::make_shared<ListingFactory>();
    std::shared_ptr<const ProtocolRegistry> registry =
        std::make_shared<ProtocolRegistry>(ProtocolRegistry::builtin());
    std::shared_ptr<ScaleService> service;

    void SetUp() override {
        // The sink needs the application and the commands need the service in the application's
        // state, so the service is opened with the one and then handed to the other.
        service = ScaleService::open(dir.path(), registry, factory,
                                     std::make_shared<AppEventSink>(app), kTimings);
        app.manage(service);
    }
    void TearDown() override {
        // The service's sink holds the application; the state holds the service.
        app.core()->state.clear();
        // The fixture's own reference goes as well, so that it does not keep the service alive
        // into the destruction of the members.
        service.reset();
    }

    fs::path settings_file() const { return dir.path() / "scales.json"; }

    // Runs one command and waits for its answer, turning the responder's callback into a return
    // value. Taking the application as a parameter lets a test use one with another service, or
    // with none.
    Answer invoke(const AppHandle& on, const std::string& command, Json args = Json::object()) {
        // Shared with the responder, so an answer that comes after the time limit still finds a
        // promise to fill.
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        Invocation invocation{command, std::move(args), on,
                              Responder([promise](bool ok, Json value) {
                                  promise->set_value({ok, std::move(value)});
                              })};
        EXPECT_TRUE(vost::invoke_handler(invocation)) << command;
        // A command that never answers becomes a failed Answer after a minute instead of hanging
        // the whole test run.
        if (future.wait_for(60s) != std::future_status::ready)
            return {false, "timed out"};
        return future.get();
    }
    Answer invoke(const std::string& command, Json args = Json::object()) {
        return invoke(app, command, std::move(args));
    }
    // The same command, started now and answered later.
    std::future<Answer> start(const std::string& command, Json args = Json::object()) {
        // The lambda copies the command and its arguments, because the caller's temporaries are
        // gone before the thread is done. The future waits for the thread when destroyed, so a
        // test cannot leave it running.
        return std::async(std::launch::async,
                          [this, command, args] { return invoke(command, args); });
    }

    // Payloads of the recorded events in order. An empty scale_id takes them all; otherwise a
    // payload without a scaleId counts as "" and is left out.
    std::vector<Json> events(const std::string& name, const std::string& scale_id = "") {
        std::vector<Json> out;
        for (const auto& e : frontend->emitted(name))
            if (scale_id.empty() || e.payload.value("scaleId", "") == scale_id)
                out.push_back(e.payload);
        return out;
    }
    // True once a weight has come at any time in the test, since earlier events stay recorded.
    // After a stop it says nothing about new weights; compare counts for that.
    bool heard_weight(const std::string& scale_id) {
        return eventually([&] { return !events("scale-weight", scale_id).empty(); });
    }
};

TEST_F(ScaleCommands, AConfigIsCheckedBeforeAnythingIsWritten) {
    // A blank id is refused with the same message as a blank name.
    auto blank_id = serial_scale(" \t", "/dev/null");
    auto blank_name = serial_scale("a", "/dev/null");
    blank_name["name"] = "\u00a0 ";  // a no-break space is white space too
    // Two faults in one config: the empty port alone would give SCALE-110, so getting SCALE-106
    // shows which check runs first.
    auto unknown_protocol = serial_scale("a", "");
    unknown_protocol["protocol"] = "nope";
    auto blank_hid = serial_scale("a", "");
    blank_hid["protocol"] = "hid-pos";
    // The transport is replaced whole, so no serial port or settings are left over. The protocol
    // is a known one, which lets the check get as far as the blank path.
    blank_hid["transport"] = {{"type", "hid"}, {"path", "  "}, {"vid", 1}, {"pid", 2}};
    auto blank_port = serial_scale("a", " ");
    auto no_baud = serial_scale("a", "/dev/null");
    // Zero is the refused baud rate here; the port is filled in, so the shared message can only
    // come from the rate.
    no_baud["transport"]["settings"]["baudRate"] = 0;

    const std::pair<Json, Json> cases[] = {
        {blank_id, scale_error("invalidData", "SCALE-107", "terazi adı boş olamaz")},
        {blank_name, scale_error("invalidData", "SCALE-107", "terazi adı boş olamaz")},
        // The protocol is checked before the transport.
        {unknown_protocol, scale_error("unsupportedProtocol", "SCALE-106", "nope")},
        {blank_hid, scale_error("invalidData", "SCALE-107", "HID cihaz yolu boş")},
        {blank_port, scale_error("serialConfiguration", "SCALE-110", "port ve baud hızı gerekli")},
        {no_baud, scale_error("serialConfiguration", "SCALE-110", "port ve baud hızı gerekli")},
    };
    for (const auto& [config, error] : cases) {
        auto answer = invoke("save_scale_config", {{"config", config}});
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, error) << config.dump();
    }
    // Checked after all six refusals: not one of them may have created the file.
    EXPECT_FALSE(fs::exists(settings_file()));

    // A malformed config never reaches the service: the framework names the problem.
    auto answer = invoke("save_scale_config", {{"config", {{"id", "a"}}}});
    EXPECT_FALSE(answer.ok);
    // The value is a string, not an error object, which tells a refusal by the framework from one
    // by the service.
    EXPECT_EQ(answer.value,
              "command save_scale_config: invalid argument config: missing field `name`");
}

TEST_F(ScaleCommands, SavingScalesWritesTheFileAndStartsOrStopsTheirConnections) {
    // The scale repeats its line every 50 ms, so a running connection keeps producing weights
    // without being asked.
    BaudScale scale_a({.line = kMtSics, .every = 50ms});
    factory->set_ports({usb_port(scale_a.port(), 0x0403, 0x6001)});

    // The first scale becomes the active one and connects at once.
    auto saved = invoke("save_scale_config", {{"config", serial_scale("a", scale_a.port())}});
    ASSERT_TRUE(saved.ok) << saved.value.dump();
    EXPECT_EQ(saved.value["activeId"], "a");
    // The command answers with the complete settings, and they must match what was written to
    // disk.
    EXPECT_EQ(saved.value, read_json(settings_file()));
    ASSERT_TRUE(heard_weight("a"));
    EXPECT_EQ(invoke("get_scale_status", {{"id", "a"}}).value, Json({{"status", "connected"}}));

    // A second one leaves the active scale alone; without automatic connection it is not
    // connected, and stopping a connection it never had is no error.
    saved = invoke("save_scale_config", {{"config", serial_scale("b", "/dev/null", false)}});
    ASSERT_TRUE(saved.ok) << saved.value.dump();
    EXPECT_EQ(saved.value["activeId"], "a");
    EXPECT_EQ(saved.value["scales"].size(), 2u);
    EXPECT_EQ(invoke("get_scale_status", {{"id", "b"}}).value, Json({{"status", "disconnected"}}));

    // Saved again without automatic connection: its connection stops, in place in the list.
    saved = invoke("save_scale_config", {{"config", serial_scale("a", scale_a.port(), false)}});
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.value["scales"][0]["id"], "a");
    EXPECT_EQ(saved.value["scales"][0]["autoConnect"], false);
    EXPECT_EQ(invoke("get_scale_status", {{"id", "a"}}).value, Json({{"status", "disconnected"}}));
    // The command's answer and the event take separate paths, so the event is waited for. Looking
    // at the last one skips the earlier statuses from the time of connecting.
    EXPECT_TRUE(eventually([&] {
        auto statuses = events("scale-connection", "a");
        return !statuses.empty() &&
               statuses.back() == Json{{"scaleId", "a"}, {"status", "disconnected"}};
    }));
    EXPECT_EQ(read_json(settings_file()), saved.value);
}

TEST_F(ScaleCommands, ActiveScaleAutoFillAndAFailedSave) {
    // Without automatic connection nothing but the commands below can change the settings file.
    ASSERT_TRUE(
        invoke("save_scale_config", {{"config", serial_scale("a", "/dev/null", false)}}).ok);
    const auto before = read_json(settings_file());

    // An unknown id is refused with the id itself as the message, and the file stays as it was.
    auto answer = invoke("set_active_scale", {{"id", "zz"}});
    EXPECT_EQ(answer.value, scale_error("notFound", "SCALE-112", "zz"));
    EXPECT_EQ(read_json(settings_file()), before);

    // Null means no active scale. The key then disappears from the settings instead of being
    // written as null.
    answer = invoke("set_active_scale", {{"id", nullptr}});
    ASSERT_TRUE(answer.ok);
    EXPECT_FALSE(answer.value.contains("activeId"));
    answer = invoke("set_active_scale", {{"id", "a"}});
    EXPECT_EQ(answer.value["activeId"], "a");

    answer = invoke("set_scale_auto_fill", {{"enabled", false}});
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.value["autoFill"], false);
    EXPECT_EQ(read_json(settings_file()), answer.value);

    // A folder where the temporary file goes: the save fails and nothing changes, in memory
    // or on disk.
    const auto on_disk = read_json(settings_file());
    // A directory in the way makes the write fail even for root, which missing permissions would
    // not do.
    fs::create_directory(dir.path() / "scales.json.tmp");
    answer = invoke("set_scale_auto_fill", {{"enabled", true}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value["kind"], "io");
    EXPECT_EQ(answer.value["code"], "SCALE-199");
    EXPECT_THAT(answer.value["message"].get<std::string>(),
                HasSubstr("scales.json.tmp yazılamadı: "));
    // The overview shows the settings in memory and the file shows the disk: autoFill must still
    // be false in both, although true was asked for.
    EXPECT_EQ(invoke("get_scale_overview").value["settings"], on_disk);
    EXPECT_EQ(read_json(settings_file()), on_disk);
}

TEST_F(ScaleCommands, ConnectionCommands) {
    BaudScale scale({.line = kMtSics, .every = 50ms});
    // Saved without automatic connection, so that connect_scale below is what starts it.
    ASSERT_TRUE(
        invoke("save_scale_config", {{"config", serial_scale("a", scale.port(), false)}}).ok);

    // These commands look the id up in the settings first, so an unknown one gets the same
    // notFound answer from each.
    const std::pair<const char*, Json> unknown[] = {
        {"connect_scale", {{"id", "x"}}},
        {"disconnect_scale", {{"id", "x"}}},
        {"tare_scale", {{"id", "x"}}},
        {"get_scale_diagnostics", {{"id", "x"}}},
        {"set_scale_diagnostics_streaming", {{"id", "x"}, {"enabled", true}}},
        {"remove_scale_config", {{"id", "x"}}},
    };
    for (const auto& [command, args] : unknown)
        EXPECT_EQ(invoke(command, args).value, scale_error("notFound", "SCALE-112", "x"))
            << command;
    // A status never fails.
    EXPECT_EQ(invoke("get_scale_status", {{"id", "x"}}).value, Json({{"status", "disconnected"}}));

    // Success is a null answer. A refusal would be an object, so this one comparison also covers
    // the ok flag.
    ASSERT_EQ(invoke("connect_scale", {{"id", "a"}}).value, nullptr);
    ASSERT_TRUE(heard_weight("a"));
    ASSERT_TRUE(eventually([&] {
        return invoke("get_scale_status", {{"id", "a"}}).value["status"] == "connected";
    }));

    EXPECT_EQ(invoke("tare_scale", {{"id", "a"}}).value, nullptr);
    // The answer to the tare does not prove that the bytes arrived, so the simulated scale's own
    // record is polled for the MT-SICS command.
    EXPECT_TRUE(eventually([&] {
        auto commands = scale.commands();
        return std::find(commands.begin(), commands.end(), "T\r\n") != commands.end();
    }));

    // Diagnostic events are waited for only after streaming is switched on; the stored entries are
    // then fetched by a separate command.
    ASSERT_EQ(invoke("set_scale_diagnostics_streaming", {{"id", "a"}, {"enabled", true}}).value,
              nullptr);
    EXPECT_TRUE(eventually([&] { return !events("scale-diagnostic", "a").empty(); }));
    auto diagnostics = invoke("get_scale_diagnostics", {{"id", "a"}});
    ASSERT_TRUE(diagnostics.ok);
    ASSERT_FALSE(diagnostics.value.empty());
    EXPECT_EQ(diagnostics.value[0]["direction"], "rx");

    EXPECT_EQ(invoke("disconnect_scale", {{"id", "a"}}).value, nullptr);
    EXPECT_EQ(invoke("get_scale_status", {{"id", "a"}}).value, Json({{"status", "disconnected"}}));
    // The scale is still configured but has no connection, so the error is deviceDisconnected with
    // SCALE-109, not the notFound of an unknown id.
    EXPECT_EQ(invoke("tare_scale", {{"id", "a"}}).value,
              scale_error("deviceDisconnected", "SCALE-109", "a"));
}

TEST_F(ScaleCommands, RemovingAScaleStopsItAndDropsItsStatus) {
    BaudScale scale({.line = kMtSics, .every = 50ms});
    ASSERT_TRUE(invoke("save_scale_config", {{"config", serial_scale("a", scale.port())}}).ok);
    ASSERT_TRUE(heard_weight("a"));
    // Seen here first, so that the empty statuses after the removal show the entry was dropped and
    // not simply never there.
    EXPECT_TRUE(invoke("get_scale_overview").value["statuses"].contains("a"));

    auto removed = invoke("remove_scale_config", {{"id", "a"}});
    ASSERT_TRUE(removed.ok);
    EXPECT_EQ(removed.value["scales"], Json::array());
    // The removed scale was the active one, so activeId has to go too, or it would name a scale
    // that is no longer in the list.
    EXPECT_FALSE(removed.value.contains("activeId"));
    EXPECT_EQ(invoke("get_scale_overview").value["statuses"], Json::object());
    // Its thread lets go of the port: no more weights once it has stopped.
    std::this_thread::sleep_for(300ms);
    // Counted only after the first pause, which lets a weight already under way arrive. In the
    // second pause a live connection would add about six, one per 50 ms over 300 ms.
    const auto heard = events("scale-weight", "a").size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(events("scale-weight", "a").size(), heard);
}

TEST_F(ScaleCommands, OverviewListsSettingsStatusesAndProtocols) {
    auto overview = invoke("get_scale_overview");
    ASSERT_TRUE(overview.ok);
    std::vector<std::string> keys;
    for (const auto& [key, value] : overview.value.items())
        keys.push_back(key);
    // The match is on the exact list in order, so it also shows that there is no settingsError key
    // when nothing went wrong at the start.
    EXPECT_THAT(keys, ElementsAre("settings", "statuses", "protocols"));
    EXPECT_EQ(overview.value["statuses"], Json::object());
    Json protocols = Json::array();
    for (const auto& info : registry->infos())
        protocols.push_back(info);
    EXPECT_EQ(overview.value["protocols"], protocols);
    // The list above is built with the same conversion as the answer, so one entry is spelled out
    // to catch a change in the conversion itself.
    EXPECT_EQ(overview.value["protocols"][0], Json({{"id", "mt-sics"},
                                                    {"name", "MT-SICS (Mettler Toledo / Ohaus)"},
                                                    {"supportsTare", true}}));
}

TEST_F(ScaleCommands, AnUnreadableSettingsFileShowsInTheOverviewUntilTheEnd) {
    TempDir other;
    // The temporary stream closes at the end of this statement, so the broken text is on disk
    // before the service opens the directory.
    std::ofstream(other.path() / "scales.json") << "{ not json";
    auto front = std::make_shared<RecordingFrontend>();
    auto second = AppHandle::create(vost::testing::test_app_config(), front);
    second.manage(ScaleService::open(other.path(), registry, factory,
                                     std::make_shared<AppEventSink>(second), kTimings));

    auto overview = invoke(second, "get_scale_overview");
    const auto error = overview.value["settingsError"].get<std::string>();
    EXPECT_THAT(error, HasSubstr("scales.json bozuk: "));
    // With an unreadable file the service still starts, on settings without scales.
    EXPECT_EQ(overview.value["settings"]["scales"], Json::array());

    // The first save replaces the file; the error of the start stays.
    ASSERT_TRUE(invoke(second, "set_scale_auto_fill", {{"enabled", false}}).ok);
    EXPECT_EQ(read_json(other.path() / "scales.json")["autoFill"], false);
    EXPECT_EQ(invoke(second, "get_scale_overview").value["settingsError"], error);
    // TearDown clears only the fixture's application. This one has the same ring of sink,
    // application and service, and it must be broken by hand.
    second.core()->state.clear();
}

TEST_F(ScaleCommands, PortListIsUnfiltered) {
    // One port of each kind. Discovery passes over Bluetooth ports, but this list is meant for
    // choosing by hand and keeps them.
    const std::vector<device::SerialPortInfo> ports = {
        usb_port("/dev/ttyUSB0", 0x0403, 0x6001, "A1"),
        {"/dev/rfcomm0", device::BluetoothPortKind{}},
        {"/dev/cu.debug-console", device::UnknownPortKind{}},
    };
    factory->set_ports(ports);
    auto listed = invoke("list_scale_ports");
    ASSERT_TRUE(listed.ok);
    EXPECT_EQ(listed.value, Json(ports));
}

TEST_F(ScaleCommands, DiscoveryListsHidFirstAndLeavesConnectedScalesAlone) {
    // A connected scale that the system moved: configured on a port that is gone, found on
    // another with the same adapter ids, and written back to the settings.
    BaudScale moved({.line = kMtSics, .every = 50ms});
    BaudScale live({.baud = B9600, .line = kMtSics});
    // The configured path does not exist, so the connection can succeed only by finding the
    // adapter ids 1A86:7523 in the port listing.
    auto config = serial_scale("m", (dir.path() / "gone").string());
    config["transport"]["vid"] = 0x1A86;
    config["transport"]["pid"] = 0x7523;
    factory->set_ports({
        usb_port(moved.port(), 0x1A86, 0x7523),
        usb_port(live.port(), 0x0403, 0x6001),
        {"/dev/rfcomm0", device::BluetoothPortKind{}},
    });
    factory->set_hid({{"/dev/hidraw3", std::nullopt, std::nullopt, std::nullopt, 0x1234, 0x5678}},
                     {});

    ASSERT_TRUE(invoke("save_scale_config", {{"config", config}}).ok);
    // Discovery must not start before this: the port counts as taken only through its connection,
    // and the number of opens noted below has to include the one that connected.
    ASSERT_TRUE(eventually([&] {
        return invoke("get_scale_status", {{"id", "m"}}).value["status"] == "connected";
    }));
    // The new path was saved, so the next start finds the scale without searching.
    EXPECT_EQ(read_json(settings_file())["scales"][0]["transport"]["port"], moved.port());
    const auto opens_of_moved = factory->opens_of(moved.port()).size();

    auto found = invoke("discover_scales");
    ASSERT_TRUE(found.ok) << found.value.dump();
    // Of the four devices listed, the connected scale and the Bluetooth port are left out, which
    // leaves the HID scale and the live one.
    ASSERT_EQ(found.value.size(), 2u);
    // Equal confidences: the HID scale comes first.
    EXPECT_EQ(found.value[0]["transport"], Json({{"type", "hid"}, {"path", "/dev/hidraw3"}}));
    // Without a product name the label is made from the two ids in hexadecimal.
    EXPECT_EQ(found.value[0]["label"], "HID 1234:5678");
    EXPECT_EQ(found.value[1]["transport"]["port"], live.port());
    EXPECT_EQ(found.value[1]["confidence"], 100);
    EXPECT_EQ(found.value[1]["protocol"], "mt-sics");
    // The moved scale's port was never opened by discovery, nor the Bluetooth port.
    EXPECT_EQ(factory->opens_of(moved.port()).size(), opens_of_moved);
    EXPECT_TRUE(factory->opens_of("/dev/rfcomm0").empty());
    // The first progress event already names the live port, so nothing was announced for the two
    // ports that were passed over.
    EXPECT_EQ(events("scale-discovery").front(),
              Json({{"port", live.port()}, {"baudRate", 9600}, {"phase", "listen"}}));

    // Probing it by name is refused without opening it; so is a Bluetooth port.
    const Json nine_six = {
        {"baudRate", 9600}, {"dataBits", 8}, {"parity", "none"}, {"stopBits", 1}};
    auto probed = invoke("probe_scale_port", {{"port", moved.port()}, {"settings", nine_six}});
    EXPECT_EQ(probed.value,
              scale_error("portBusy", "SCALE-103",
                          moved.port() + " bağlı bir terazi tarafından kullanılıyor"));
    // The count is unchanged, so the refusal came before any attempt to open, which could have
    // disturbed the running connection.
    EXPECT_EQ(factory->opens_of(moved.port()).size(), opens_of_moved);
    probed = invoke("probe_scale_port", {{"port", "/dev/rfcomm0"}, {"settings", nine_six}});
    EXPECT_EQ(probed.value["kind"], "portBusy");
    EXPECT_TRUE(factory->opens_of("/dev/rfcomm0").empty());
}

TEST_F(ScaleCommands, ProbingAPortTriesOnlyTheGivenSettings) {
    // The simulated scale talks at 19200, so the probe can succeed only if the given rate reaches
    // the port.
    BaudScale scale({.baud = B19200, .line = kMtSics});
    // Not in the listing: probed as a port of unknown kind.
    auto probed =
        invoke("probe_scale_port",
               {{"port", scale.port()},
                {"settings",
                 {{"baudRate", 19200}, {"dataBits", 8}, {"parity", "none"}, {"stopBits", 1}}}});
    ASSERT_TRUE(probed.ok) << probed.value.dump();
    EXPECT_EQ(probed.value["label"], scale.port());
    EXPECT_EQ(probed.value["protocol"], "mt-sics");
    EXPECT_EQ(probed.value["transport"]["settings"]["baudRate"], 19200);
    // A single open shows that no other rate was tried before or after the given one.
    ASSERT_EQ(factory->opens_of(scale.port()).size(), 1u);
    EXPECT_EQ(factory->opens_of(scale.port())[0].settings.describe(), "19200 8N1");

    // Settings with fields missing are turned down while the arguments are read, so the answer is
    // the framework's string.
    auto bad =
        invoke("probe_scale_port", {{"port", scale.port()}, {"settings", {{"baudRate", 19200}}}});
    EXPECT_FALSE(bad.ok);
    EXPECT_THAT(bad.value.get<std::string>(), HasSubstr("invalid argument settings"));
}

TEST_F(ScaleCommands, OneDiscoveryOrProbeAtATime) {
    // A scale that sends nothing makes discovery wait out its listening and probing, which keeps
    // the guard taken long enough for the two calls below.
    BaudScale silent({.baud = B9600});
    factory->set_ports({{silent.port(), device::UnknownPortKind{}}});

    auto first = start("discover_scales");
    // The first progress event proves that the discovery holds the guard. Without this wait one of
    // the calls below could get it first.
    ASSERT_TRUE(eventually([&] { return !events("scale-discovery").empty(); }));
    const Json busy =
        scale_error("portBusy", "SCALE-103", "terazi araması sürüyor, bitmesini bekleyin");
    // Discovery and probing share one guard, so either is refused while the other runs, and with
    // the same message.
    EXPECT_EQ(invoke("discover_scales").value, busy);
    EXPECT_EQ(invoke("probe_scale_port",
                     {{"port", silent.port()},
                      {"settings",
                       {{"baudRate", 9600}, {"dataBits", 8}, {"parity", "none"}, {"stopBits", 1}}}})
                  .value,
              busy);
    auto answer = first.get();
    ASSERT_TRUE(answer.ok);
    // A silent port is not dropped from the result; it is listed with noData as its evidence.
    EXPECT_EQ(answer.value[0]["evidence"], Json::array({{{"kind", "noData"}}}));

    // Once it has ended, the next one runs.
    EXPECT_TRUE(invoke("discover_scales").ok);
}

TEST_F(ScaleCommands, QuittingEndsADiscoveryUnderWay) {
    // Silent ports take every baud and probe window: minutes at the real timings.
    std::vector<std::unique_ptr<BaudScale>> silent;
    std::vector<device::SerialPortInfo> ports;
    for (int i = 0; i < 4; ++i) {
        // Held by pointer, so the simulated scales stay alive and in place while the list grows
        // and the discovery runs.
        silent.push_back(std::make_unique<BaudScale>(ScaleBehaviour{.baud = B9600}));
        ports.push_back({silent.back()->port(), device::UnknownPortKind{}});
    }
    factory->set_ports(ports);
    auto run = start("discover_scales");
    ASSERT_TRUE(eventually([&] { return !events("scale-discovery").empty(); }));
    // Called from the test's thread while the discovery works on another one; the event above
    // shows that it is under way.
    service->stop_work();
    ASSERT_EQ(run.wait_for(5s), std::future_status::ready);
    // A discovery that is stopped still answers with success, so the waiting caller is not left
    // without a reply.
    EXPECT_TRUE(run.get().ok);
}

TEST_F(ScaleCommands, ABrokenDeviceTaskStillAnswersAndFreesTheGuard) {
    auto front = std::make_shared<RecordingFrontend>();
    auto broken = AppHandle::create(vost::testing::test_app_config(), front);
    // A separate application gets the throwing factory; it shares the fixture's directory, but no
    // command here saves anything.
    broken.manage(ScaleService::open(dir.path(), registry, std::make_shared<BrokenListing>(),
                                     std::make_shared<AppEventSink>(broken), kTimings));
    // The exception's own text ends the message, so the cause survives on its way from the device
    // task to the answer.
    const Json failed =
        scale_error("io", "SCALE-199", "terazi görevi tamamlanamadı: port listing exploded");
    EXPECT_EQ(invoke(broken, "list_scale_ports").value, failed);
    EXPECT_EQ(invoke(broken, "discover_scales").value, failed);
    // Not "busy": the guard was let go when the task broke off.
    EXPECT_EQ(invoke(broken, "discover_scales").value, failed);
    broken.core()->state.clear();
}

TEST_F(ScaleCommands, WithoutTheServiceEveryScaleCommandIsRefusedByTheFramework) {
    auto front = std::make_shared<RecordingFrontend>();
    // No service is managed here, so looking up the state fails before any command code runs and
    // the framework answers with a string.
    auto bare = AppHandle::create(vost::testing::test_app_config(), front);
    auto answer = invoke(bare, "discover_scales");
    EXPECT_EQ(answer.value, "command discover_scales: the state ScaleService is not available");
    answer = invoke(bare, "tare_scale", {{"id", "a"}});
    EXPECT_EQ(answer.value, "command tare_scale: the state ScaleService is not available");
}

TEST(ScaleSetup, BuildsTheServiceAndConnectsTheScalesMarkedForIt) {
    TempDir home;
    // Sends the data directory into the temporary home, so setup reads the files prepared here and
    // not those of the user running the tests.
    vost::testing::ScopedEnv data("XDG_DATA_HOME", home.path().string());
    const auto app_dir = home.path() / "app.brenvika.desktop.test";
    fs::create_directories(app_dir / "scale-definitions");
    BaudScale automatic({.line = kMtSics, .every = 50ms});
    BaudScale manual({.line = kMtSics, .every = 50ms});
    // The file leaves out activeId and autoFill, so loading has to manage without them.
    Json settings = {{"scales", Json::array({serial_scale("auto", automatic.port()),
                                             serial_scale("manual", manual.port(), false)})}};
    std::ofstream(app_dir / "scales.json") << settings.dump();
    // One definition without its fields and one that is complete: the first must be skipped with a
    // warning and must not stop the second from loading.
    std::ofstream(app_dir / "scale-definitions" / "bad.json") << "{}";
    std::ofstream(app_dir / "scale-definitions" / "lab.json") << kLabDefinition;

    // Has to exist before setup runs, because the warning about the skipped definition is logged
    // there.
    LogCapture log;
    auto front = std::make_shared<RecordingFrontend>();
    auto app = AppHandle::create(vost::testing::test_app_config(), front);
    setup(app);
    auto service = app.state<ScaleService>();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->dir(), app_dir);

    EXPECT_TRUE(eventually([&] {
        for (const auto& e : front->emitted("scale-weight"))
            if (e.payload["scaleId"] == "auto")
                return true;
        return false;
    }));
    // Both scales are reachable and sending, so only the autoConnect flag can explain why this one
    // stays disconnected.
    EXPECT_EQ(service->manager().status("manual"), ConnectionStatus::disconnected());
    EXPECT_TRUE(log.contains("scale.protocol warn tanım dosyası atlandı — "));
    // The user's definition stands before the generic parser; the built-ins stay.
    const auto protocols = service->overview().protocols;
    // Stops the test before the indexing below: size() is unsigned, and with a single entry size()
    // - 2 would wrap to a huge index.
    ASSERT_GE(protocols.size(), 3u);
    EXPECT_EQ(protocols[0].id, "mt-sics");
    EXPECT_EQ(protocols[protocols.size() - 2].id, "lab");
    EXPECT_EQ(protocols.back().id, "generic-ascii");

    // The local reference goes first, so clearing the state can let go of the service and, with
    // it, the sink that holds the application.
    service.reset();
    app.core()->state.clear();
}

#ifdef SETUP_WITHOUT_HOME
TEST(ScaleSetup, WithoutADataDirectoryTheProgramRunsWithoutScales) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become a user without a home";
    // A user the system does not know, with no HOME: the data directory cannot be resolved.
    auto run = vost::testing::run_capture({SETUP_WITHOUT_HOME});
    ASSERT_TRUE(run);
    // The missing directory is logged as an error but is not fatal: the program ends normally and
    // simply has no scale service.
    EXPECT_EQ(run->exit_code, 0) << run->output;
    EXPECT_THAT(run->output, HasSubstr("scale error app_data_dir çözülemedi, tartı devre dışı: "));
    EXPECT_THAT(run->output, HasSubstr("service: absent"));
}
#endif

}  // namespace
}  // namespace vost::scale::testing
