// Bluetooth LE printing and scanning against BlueZ played by python3-dbusmock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <numeric>

#include "dispatch.hpp"
#include "mock_bluez.hpp"
#include "printer/ble.hpp"

using namespace std::chrono_literals;
using vost::printer::ble::BleDevice;
using vost::printer::ble::BleTimings;
using vost::testing::MockBluez;
using vost::testing::MockCall;
using vost::testing::MockCharacteristic;
using vost::testing::MockDevice;

namespace {

const std::string kPrinter = "AA:BB:CC:DD:EE:01";

// Puts four hex digits into the Bluetooth base UUID: "2af1" becomes
// 00002af1-0000-1000-8000-00805f9b34fb.
std::string uuid16(const char* shorthand) {
    return fmt::format("0000{}-0000-1000-8000-00805f9b34fb", shorthand);
}

// Counts up from 1 and wraps from 255 to 0, so neighbouring bytes differ and a chunk cut at the
// wrong place shows. Three bytes give 010203.
std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

// Two lower-case digits per byte with no separator, as the mock's log writes a value.
std::string hex(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (auto b : bytes)
        text += fmt::format("{:02x}", b);
    return text;
}

// The search is shortened; the pauses between and after chunks keep their real lengths.
BleTimings quick() {
    // A missing printer costs about 150 ms, three passes of 50 ms. The remaining limits are
    // seconds long so that a slow machine does not hit them; the failure cases shorten the one
    // they test.
    BleTimings timings;
    timings.search_passes = 3;
    timings.search_pass = 50ms;
    timings.connect = 3s;
    timings.services = 2s;
    timings.write = 3s;
    timings.disconnect = 3s;
    return timings;
}

// Compares the whole text, so "Connect" does not match "Disconnect".
bool any_call(const std::vector<MockCall>& calls, const std::string& text) {
    return std::any_of(calls.begin(), calls.end(),
                       [&](const MockCall& c) { return c.text == text; });
}

// Runs a fresh mock of BlueZ for each test and reads back the calls it logged. The members are
// public because the failure cases are free lambdas that arrange the mock through a reference to
// the fixture. Table tests also call TearDown and SetUp between cases, so both must work
// repeatedly.
class BleTest : public ::testing::Test {
  public:
    std::filesystem::path dir;
    std::unique_ptr<MockBluez> mock;

    void SetUp() override {
        char pattern[] = "/tmp/vost-ble-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        mock = std::make_unique<MockBluez>(dir / "mock.log");
    }
    void TearDown() override {
        // The mock goes first because its log lies in the directory removed next. Resetting is
        // harmless when a test has already dropped the mock.
        mock.reset();
        std::filesystem::remove_all(dir);
    }

    // The printer with one service of the given characteristics; their object paths.
    std::vector<std::string> printer(const std::vector<MockCharacteristic>& characteristics,
                                     MockDevice device = {}) {
        mock->add_adapter();
        // Address, name and signal strength are overwritten; everything else the caller set, such
        // as the connected state or the code run on connect, is kept.
        device.address = kPrinter;
        device.name = "PT-210";
        device.rssi = -50;
        mock->add_device(device);
        return mock->add_service(kPrinter, uuid16("18f0"), characteristics);
    }

    // Each logged write reads as the object path, the bytes in hex and the write type.
    std::vector<MockCall> writes() const { return mock->calls("WRITE "); }
};

// One line-up of characteristics, the UUID asked for, and which one must be written to and how.
struct ChoiceCase {
    const char* what;
    std::vector<MockCharacteristic> characteristics;
    const char* wanted;
    std::size_t chosen;  // index into `characteristics`
    const char* type;    // "command" (without response) or "request"
};

TEST_F(BleTest, ChoosesTheCharacteristicAndItsWriteType) {
    const MockCharacteristic notify{uuid16("2af0"), {"notify"}};
    const MockCharacteristic both{uuid16("2af1"), {"write-without-response", "write"}};
    // A characteristic matching the wanted UUID wins even if it only supports "write". Otherwise
    // the first with "write-without-response" is taken, then the first with "write", both in
    // ascending UUID order. In the 32-bit case 00002af1 matches nothing, so the fallback picks
    // 2af0 at index 0. In the last case 2af1 wins although it was registered second.
    const std::vector<ChoiceCase> cases = {
        {"short form", {notify, both}, "2af1", 1, "command"},
        {"upper case with blanks", {notify, both}, " 2AF1 ", 1, "command"},
        {"full upper-case form",
         {notify, both},
         "00002AF1-0000-1000-8000-00805F9B34FB",
         1,
         "command"},
        {"named but write only",
         {{uuid16("2af0"), {"write-without-response"}}, {uuid16("2af1"), {"write"}}},
         "2af1",
         1,
         "request"},
        {"absent: first without response before an earlier write-only",
         {{uuid16("2af0"), {"write"}}, {uuid16("2af1"), {"write-without-response"}}},
         "ffe1",
         1,
         "command"},
        {"absent and none without response: first write",
         {notify, {uuid16("2af1"), {"read", "write"}}, {uuid16("2af2"), {"write"}}},
         "ffe1",
         1,
         "request"},
        {"32-bit form is not expanded",
         {{uuid16("2af0"), {"write-without-response"}}, both},
         "00002af1",
         0,
         "command"},
        {"ascending UUID order, not the device's",
         {{uuid16("2af2"), {"write-without-response"}},
          {uuid16("2af1"), {"write-without-response"}}},
         "ffe1",
         1,
         "command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restarts the mock so that no device or log entry carries over from the previous case.
        // The old one must go first, as it owns the org.bluez name.
        TearDown();
        SetUp();
        auto paths = printer(c.characteristics);
        auto result = vost::printer::ble::ble_print(kPrinter, c.wanted, pattern(3), quick());
        ASSERT_TRUE(result.has_value()) << result.error();
        auto sent = writes();
        ASSERT_EQ(sent.size(), 1u);
        // The paths come back in the order the characteristics were given, so the index picks the
        // expected one. "command" is expected where the chosen one supports writing without
        // response, otherwise "request".
        EXPECT_EQ(sent[0].text, fmt::format("WRITE {} 010203 {}", paths[c.chosen], c.type));
    }
}

TEST_F(BleTest, WritesPacedChunksThenDisconnects) {
    auto paths = printer({{uuid16("2af1"), {"write-without-response", "write"}}});
    // One byte more than a chunk of 180, the smallest size that needs a second write: 180 bytes,
    // then 1.
    auto bytes = pattern(181);
    auto result = vost::printer::ble::ble_print(kPrinter, "2af1", bytes, quick());
    ASSERT_TRUE(result.has_value()) << result.error();

    auto sent = writes();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].text,
              fmt::format("WRITE {} {} command", paths[0], hex(std::span(bytes).first(180))));
    EXPECT_EQ(sent[1].text,
              fmt::format("WRITE {} {} command", paths[0], hex(std::span(bytes).subspan(180))));
    auto disconnect = mock->calls("Disconnect");
    ASSERT_EQ(disconnect.size(), 1u);
    // Time stamps are rounded to the millisecond.
    EXPECT_GE(sent[1].time - sent[0].time, 0.019);
    // At least 420 ms must pass between the last write and the disconnect, less 1 ms for rounding,
    // just as 0.019 above stands for 20 ms between chunks. Disconnecting too soon could cut off
    // data still on its way, as writes without response are not confirmed. The upper bound catches
    // a disconnect that comes only after some time-out.
    EXPECT_GE(disconnect[0].time - sent[1].time, 0.419);
    EXPECT_LT(disconnect[0].time - sent[1].time, 2.0);

    // The scan ends before the printer is connected.
    std::vector<std::string> order;
    // Keeps the four connection calls in logged order and drops the rest, so writes and property
    // reads do not disturb the comparison.
    for (const auto& c : mock->calls()) {
        for (const char* name : {"StartDiscovery", "StopDiscovery", "Connect", "Disconnect"}) {
            if (c.text == name)
                order.push_back(name);
        }
    }
    EXPECT_THAT(order,
                ::testing::ElementsAre("StartDiscovery", "StopDiscovery", "Connect", "Disconnect"));
}

// The mock reports the device as connected from the start. Connecting is skipped, but the printer
// is still released afterwards.
TEST_F(BleTest, APrinterFoundConnectedIsNotConnectedAgainButIsDisconnected) {
    MockDevice device;
    device.connected = true;
    printer({{uuid16("2af1"), {"write"}}}, device);
    auto result = vost::printer::ble::ble_print(kPrinter, "2af1", pattern(10), quick());
    ASSERT_TRUE(result.has_value()) << result.error();
    auto calls = mock->calls();
    EXPECT_FALSE(any_call(calls, "Connect"));
    EXPECT_TRUE(any_call(calls, "Disconnect"));
    EXPECT_EQ(writes().size(), 1u);
}

// One way for printing to fail: how to arrange the mock, which time limit to shorten, the expected
// error, and which calls the log must hold afterwards.
struct FailureCase {
    const char* what;
    // Runs after the fixture was restarted, so it starts from a mock without adapters or devices.
    std::function<void(BleTest&)> arrange;
    std::function<void(BleTimings&)> timings;
    std::size_t bytes;
    const char* message;  // the whole text, or its start when it ends in ": "
    bool scan_asked;      // StartDiscovery called
    bool scanned;         // and the scan ran, so it must be stopped
    // True when Connect was called, even if the call failed or was not answered in time.
    bool connected;
    // True only where connecting succeeded and a later step failed.
    bool disconnected;
    // Counts logged writes. A write the mock refuses is not logged, but one that answers too late
    // is.
    std::size_t written;
    std::string device_id = kPrinter;
};

TEST_F(BleTest, EachFailureEndsWithItsTextAndLeavesNothingBehind) {
    const MockCharacteristic writable{uuid16("2af1"), {"write-without-response"}};
    auto none = [](BleTimings&) {};
    // The cases follow the order of a print: adapter, scan, search, connect, services,
    // characteristic, write. The expected flags therefore turn true step by step, and a failure at
    // one step must leave no trace of the later ones.
    const std::vector<FailureCase> cases = {
        {"identifier differs in letter case", [&](BleTest& t) { t.printer({writable}); },
         [](BleTimings& timings) { timings.search_pass = 10ms; }, 10,
         "Bluetooth yazıcı bulunamadı. Açık olduğundan, menzilde olduğundan ve başka bir cihaza "
         "(örn. telefon) bağlı olmadığından emin olun.",
         true, true, false, false, 0, "aa:bb:cc:dd:ee:01"},
        {"no adapter", [](BleTest&) {}, none, 10, "Bluetooth adaptörü bulunamadı.", false, false,
         false, false, 0},
        {"scan refused",
         [&](BleTest& t) {
             t.printer({writable});
             // Replaces the adapter's StartDiscovery with one that raises. The call is still
             // logged but no scan began, so StopDiscovery must not follow.
             t.mock->add_method("/org/bluez/hci0", "org.bluez.Adapter1", "StartDiscovery", "", "",
                                "raise dbus.exceptions.DBusException('Operation already in "
                                "progress', name='org.bluez.Error.InProgress')");
         },
         none, 10, "BLE tarama başlatılamadı: Operation already in progress", true, false, false,
         false, 0},
        {"connect refused",
         [&](BleTest& t) {
             MockDevice device;
             // Python code the mock runs inside Connect. The text of the exception has to appear
             // at the end of the returned error.
             device.connect_code =
                 "raise dbus.exceptions.DBusException('le-connection-abort-by-local', "
                 "name='org.bluez.Error.Failed')";
             t.printer({writable}, device);
         },
         none, 10, "Bluetooth yazıcıya bağlanılamadı: le-connection-abort-by-local", true, true,
         true, false, 0},
        {"connect never answers",
         [&](BleTest& t) {
             MockDevice device;
             // Sleeps 1.5 seconds against a limit of 300 ms, so the caller gives up while the mock
             // is still busy.
             device.connect_code = "time.sleep(1.5)";
             t.printer({writable}, device);
         },
         [](BleTimings& timings) { timings.connect = 300ms; }, 10,
         "Bluetooth yazıcıya bağlanma zaman aşımına uğradı. Yazıcının açık, menzilde ve başka "
         "bir cihaza (telefon) bağlı olmadığından emin olun.",
         true, true, true, false, 0},
        {"services never resolved",
         [&](BleTest& t) {
             MockDevice device;
             // Connecting succeeds but the services are not reported as resolved, so the wait for
             // them runs out and the open connection has to be closed.
             device.resolves_services = false;
             t.printer({writable}, device);
         },
         [](BleTimings& timings) { timings.services = 300ms; }, 10,
         "BLE servis keşfi zaman aşımına uğradı.", true, true, true, true, 0},
        {"nothing writable",
         // Another UUID: the named characteristic is taken whatever its properties.
         [&](BleTest& t) {
             t.printer({{uuid16("2af0"), {"read", "notify"}}});
         },
         none, 10, "Yazılabilir BLE karakteristiği bulunamadı.", true, true, true, true, 0},
        {"second chunk refused",
         [&](BleTest& t) {
             // The code counts its calls on the mock object and raises on the second. 400 bytes
             // make chunks of 180, 180 and 40, so the first is logged, the second fails and the
             // third must not be sent.
             t.printer({{uuid16("2af1"),
                         {"write"},
                         "self.n = getattr(self, 'n', 0) + 1\n"
                         "if self.n == 2: raise dbus.exceptions.DBusException('Not connected', "
                         "name='org.bluez.Error.Failed')"}});
         },
         none, 400, "BLE yazma hatası: Not connected", true, true, true, true, 1},
        {"write never answers",
         [&](BleTest& t) {
             // The write takes 1 second against a limit of 300 ms.
             t.printer({{uuid16("2af1"), {"write"}, "time.sleep(1)"}});
         },
         [](BleTimings& timings) { timings.write = 300ms; }, 10,
         // The late write is still logged: the disconnect waits behind it.
         "BLE yazma zaman aşımına uğradı.", true, true, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.arrange(*this);
        // Each case changes its own copy of the short timings, so one case's limit does not leak
        // into the next.
        BleTimings timings = quick();
        c.timings(timings);
        auto result = vost::printer::ble::ble_print(c.device_id, "2af1", pattern(c.bytes), timings);
        ASSERT_FALSE(result.has_value());
        std::string expected = c.message;
        if (expected.ends_with(": "))
            EXPECT_THAT(result.error(), ::testing::StartsWith(expected));
        else
            EXPECT_EQ(result.error(), expected);

        auto calls = mock->calls();
        // The flags are compared in both directions, so a call that should not have happened fails
        // the case just as a missing one does.
        EXPECT_EQ(any_call(calls, "StartDiscovery"), c.scan_asked);
        // Once started, the scan is stopped on every way out.
        EXPECT_EQ(any_call(calls, "StopDiscovery"), c.scanned);
        EXPECT_EQ(any_call(calls, "Connect"), c.connected);
        EXPECT_EQ(any_call(calls, "Disconnect"), c.disconnected);
        EXPECT_EQ(writes().size(), c.written);
    }
}

TEST_F(BleTest, WithoutBlueZOnTheBusTheBusLibrarysTextIsReturned) {
    mock.reset();  // nobody owns org.bluez now
    auto result = vost::printer::ble::ble_print(kPrinter, "2af1", pattern(3), quick());
    ASSERT_FALSE(result.has_value());
    EXPECT_THAT(result.error(), ::testing::HasSubstr("org.bluez"));
    auto scan = vost::printer::ble::scan_ble_devices(10ms);
    ASSERT_FALSE(scan.has_value());
    // Printing and scanning must report the missing service with the same text.
    EXPECT_EQ(scan.error(), result.error());
}

TEST_F(BleTest, ScanListsNamedDevicesStrongestFirst) {
    mock->add_adapter();
    // Name, signal strength and alias can each be left out, since a device may not report them.
    auto device = [](const char* address, std::optional<std::string> name, std::optional<int> rssi,
                     std::optional<std::string> alias = std::nullopt) {
        MockDevice d;
        d.address = address;
        d.name = std::move(name);
        d.rssi = rssi;
        d.alias = std::move(alias);
        return d;
    };
    // The third device has only an alias and the fourth a blank name, so both are dropped although
    // their signals are the strongest. Alpha and Gamma tie at -70 and come out in address order.
    // Delta has no signal strength, counts as -100 and so comes last; the blanks around its name
    // are kept.
    for (const auto& d : {
             device("00:00:00:00:00:01", "Alpha", -70),
             device("00:00:00:00:00:02", "Beta", -40),
             device("00:00:00:00:00:03", std::nullopt, -30, "00-00-00-00-00-03"),
             device("00:00:00:00:00:04", " \t ", -20),
             device("00:00:00:00:00:05", "Gamma", -70),
             device("00:00:00:00:00:06", " Delta ", std::nullopt),
         }) {
        mock->add_device(d);
    }
    auto found = vost::printer::ble::scan_ble_devices(50ms);
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_THAT(*found, ::testing::ElementsAre(BleDevice{"00:00:00:00:00:02", "Beta", -40},
                                               BleDevice{"00:00:00:00:00:01", "Alpha", -70},
                                               BleDevice{"00:00:00:00:00:05", "Gamma", -70},
                                               BleDevice{"00:00:00:00:00:06", " Delta ", -100}));
    // Finding devices is not enough: the scan must also have been stopped.
    auto calls = mock->calls();
    EXPECT_TRUE(any_call(calls, "StartDiscovery"));
    EXPECT_TRUE(any_call(calls, "StopDiscovery"));
}

// The mock starts without an adapter, so the first scan fails before discovery. The second has an
// adapter and fails when discovery is started.
TEST_F(BleTest, ScanFailuresComeBeforeAnyResult) {
    auto scan = vost::printer::ble::scan_ble_devices(10ms);
    EXPECT_EQ(scan.error(), "Bluetooth adaptörü bulunamadı.");
    // The template's own StartDiscovery refuses a scan without a discovery filter.
    mock->add_adapter(false);
    scan = vost::printer::ble::scan_ble_devices(10ms);
    ASSERT_FALSE(scan.has_value());
    EXPECT_THAT(scan.error(), ::testing::StartsWith("BLE tarama başlatılamadı: "));
}

// Follows a print from the JSON command to the bytes on the mock: the configuration supplies the
// device and characteristic, the payload comes as base64.
TEST_F(BleTest, ThroughTheCommandTable) {
    auto paths = printer({{uuid16("2af1"), {"write-without-response"}}});
    vost::platform::Json config = {{"id", "p1"},
                                   {"name", "Bluetooth"},
                                   {"connection",
                                    {{"type", "ble"},
                                     {"deviceId", kPrinter},
                                     {"serviceUuid", "18f0"},
                                     {"characteristicUuid", "2af1"}}},
                                   {"paperPreset", "58mm"},
                                   {"dotWidth", 384},
                                   {"autoCut", false},
                                   {"isDefault", true},
                                   {"createdAt", "2025-03-07T14:05:00Z"}};
    vost::testing::Dispatcher dispatcher;
    auto printed =
        dispatcher.invoke("print_raw_escpos", {{"base64Escpos", "G0AK"}, {"config", config}});
    EXPECT_TRUE(printed.ok) << printed.value.dump();
    // A successful print returns JSON null.
    EXPECT_EQ(printed.value, nullptr);
    auto sent = writes();
    ASSERT_EQ(sent.size(), 1u);
    // "G0AK" decodes to 1b 40 0a, which must arrive unchanged and in a single write.
    EXPECT_EQ(sent[0].text, fmt::format("WRITE {} 1b400a command", paths[0]));

    auto found = dispatcher.invoke("discover_ble_printers", vost::platform::Json::object());
    ASSERT_TRUE(found.ok) << found.value.dump();
    // Compares the serialized text, which pins the key names the caller receives. Name and signal
    // strength are the ones the fixture gave the printer.
    EXPECT_EQ(found.value.dump(), R"([{"id":"AA:BB:CC:DD:EE:01","name":"PT-210","rssi":-50}])");
}

}  // namespace
