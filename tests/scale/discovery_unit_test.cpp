// Candidate scoring, the choice among protocols and settings, the port filter and the HID and
// candidate records as the page receives them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scale/discovery/candidate.hpp"
#include "scale/discovery/pipeline.hpp"
#include "scale/discovery/scoring.hpp"
#include "scale/protocol/generic_ascii.hpp"
#include "scale/protocol/mt_sics.hpp"
#include "scale/protocol/radwag.hpp"

namespace vost::scale {
namespace {

using Json = nlohmann::ordered_json;

// One call of score() with its expected result. The fields from vendor to stable are passed to it
// in this order, so a change to its parameters has to be mirrored here.
struct ScoreCase {
    const char* name;
    std::optional<std::string_view> vendor;
    std::optional<std::string_view> protocol;
    std::uint32_t frames;
    bool valid_format, unit, stable;
    int confidence;
    const char* evidence;  // the JSON list
};

// The rows fix the points by their differences. A vendor alone gives 30, vendor plus protocol 60,
// so a protocol is worth 30 as well. A valid weight adds 20 and its unit 10. Three repeated
// readings and stability together bring the second row from 60 to 80. All of these add up to 110,
// which is why the first row expects the cap of 100.
TEST(Scoring, PointsEvidenceAndCaps) {
    const ScoreCase cases[] = {
        {"everything, capped", "FTDI", "mt-sics", 3, true, true, true, 100,
         R"([{"kind":"knownVendor","name":"FTDI"},{"kind":"knownProtocol","id":"mt-sics"},)"
         R"({"kind":"validWeightFormat"},{"kind":"unit"},{"kind":"repeatedReadings","count":3},)"
         R"({"kind":"stableReading"}])"},
        {"known protocol, three stable weights with a unit", std::nullopt, "and", 3, true, true,
         true, 80,
         R"([{"kind":"knownProtocol","id":"and"},{"kind":"validWeightFormat"},{"kind":"unit"},)"
         R"({"kind":"repeatedReadings","count":3},{"kind":"stableReading"}])"},
        {"a weight without a unit earns 20", std::nullopt, std::nullopt, 1, true, false, false, 20,
         R"([{"kind":"validWeightFormat"}])"},
        {"two weights are not repeated readings", std::nullopt, std::nullopt, 2, true, true, false,
         30, R"([{"kind":"validWeightFormat"},{"kind":"unit"}])"},
        {"frames without a valid format count for nothing", "WCH CH340", "radwag", 40, false, true,
         true, 60,
         R"([{"kind":"knownVendor","name":"WCH CH340"},{"kind":"knownProtocol","id":"radwag"}])"},
        {"a known vendor alone", "Dymo", std::nullopt, 0, false, false, false, 30,
         R"([{"kind":"knownVendor","name":"Dymo"},{"kind":"noData"}])"},
        {"nothing", std::nullopt, std::nullopt, 0, false, false, false, 0,
         R"([{"kind":"noData"}])"},
    };
    // Frames count as repeated readings from three on, so the row with two has no such evidence.
    // Without a valid format the unit, the stability and even 40 frames are ignored. The noData
    // entry appears only in the rows with zero frames.
    for (const auto& c : cases) {
        const Score s = score(c.vendor, c.protocol, c.frames, c.valid_format, c.unit, c.stable);
        EXPECT_EQ(s.confidence, c.confidence) << c.name;
        // The evidence is compared as serialized text, so the order of the entries, the order of
        // their keys and the spelling of each kind are all part of what is tested.
        Json evidence = Json::array();
        for (const auto& e : s.evidence)
            evidence.push_back(e);
        EXPECT_EQ(evidence.dump(), c.evidence) << c.name;
    }
}

TEST(Scoring, VerdictThresholds) {
    // Each threshold is tested from both sides: 80 is the lowest value for scale and 50 the lowest
    // for likely, while 79 and 49 fall into the verdict below.
    const std::pair<int, const char*> cases[] = {{100, "scale"}, {80, "scale"},   {79, "likely"},
                                                 {50, "likely"}, {49, "unknown"}, {0, "unknown"}};
    for (auto [confidence, verdict] : cases)
        EXPECT_EQ(Json(verdict_for(static_cast<std::uint8_t>(confidence))), verdict) << confidence;
}

// Sets the counters directly, so the choice can be tested without feeding any bytes through a
// protocol.
ProtocolTracker tracker(std::shared_ptr<const ScaleProtocol> protocol, std::uint32_t frames,
                        bool recognized) {
    ProtocolTracker t(std::move(protocol));
    t.frames = frames;
    t.recognized = recognized;
    return t;
}

TEST(PickProtocol, RecognisedFirstThenFramesThenTheLaterOne) {
    auto mt = std::make_shared<MtSics>();
    auto radwag = std::make_shared<Radwag>();
    auto generic = std::make_shared<GenericAscii>();
    struct Case {
        const char* name;
        std::vector<ProtocolTracker> trackers;
        // Points into one of the shared pointers above, or is null when no protocol may win. The
        // comparison is by identity, so each tracker must hold the same instance as the pointer
        // expected here.
        const ScaleProtocol* chosen;
    };
    // The ranking has three steps. Trackers without a frame drop out, a recognised one then beats
    // an unrecognised one whatever the counts (1 frame against 9), and frames decide among equals.
    // On a full tie the later tracker wins: with mt and radwag both recognised at 3 frames, radwag
    // is picked. Reordering a list of trackers can therefore change the result.
    const Case cases[] = {
        {"no frames, none", {tracker(mt, 0, true), tracker(generic, 0, false)}, nullptr},
        {"recognised beats more frames",
         {tracker(mt, 1, true), tracker(generic, 9, false)},
         mt.get()},
        {"more frames among the recognised",
         {tracker(mt, 2, true), tracker(radwag, 3, true)},
         radwag.get()},
        {"equal pairs: the later in registry order",
         {tracker(mt, 3, true), tracker(radwag, 3, true), tracker(generic, 3, false)},
         radwag.get()},
        {"recognised without a frame does not count",
         {tracker(mt, 0, true), tracker(generic, 1, false)},
         generic.get()},
    };
    for (const auto& c : cases) {
        // A null result means that no tracker had a frame, so it has to be checked before the
        // protocol is read.
        const auto* picked = pick_protocol(c.trackers);
        EXPECT_EQ(picked ? picked->protocol.get() : nullptr, c.chosen) << c.name;
    }
}

// Builds a match that differs from others in its baud rate and in what earns points. The remaining
// line settings are the same for all, which lets the test below tell by the baud rate alone which
// match was kept.
Matched match(std::uint32_t baud, std::uint32_t frames, bool valid, bool unit,
              std::optional<std::string> vendor, std::optional<std::string> protocol_id) {
    Matched m;
    m.settings = SerialSettings{baud, 8, Parity::None, 1};
    m.frames = frames;
    m.valid_format = valid;
    m.unit = unit;
    m.vendor = std::move(vendor);
    m.protocol_id = std::move(protocol_id);
    return m;
}

// The return value of keep_best tells the caller to stop trying further settings, while the best
// match so far travels in the first argument. The calls share that argument, so their order
// matters: each one is judged against what the earlier ones left behind.
TEST(KeepBest, StopsOnOpenFailureOrAConfidentMatchAndKeepsTheEarlierOnTies) {
    std::optional<Matched> best;
    EXPECT_FALSE(keep_best(best, NoMatch{true}));
    EXPECT_FALSE(best);

    // 20: weak, kept, the search goes on.
    EXPECT_FALSE(keep_best(best, match(9600, 1, true, false, std::nullopt, std::nullopt)));
    EXPECT_EQ(best->settings.baud_rate, 9600u);
    // An equal score later does not replace it.
    EXPECT_FALSE(keep_best(best, match(19200, 2, true, false, std::nullopt, std::nullopt)));
    // The second frame adds nothing, because readings count as repeated only from three on. Both
    // matches therefore stand at 20, and only a strictly higher score replaces the one that is
    // kept.
    EXPECT_EQ(best->settings.baud_rate, 9600u);
    // A lower one neither.
    EXPECT_FALSE(keep_best(best, match(4800, 1, false, false, std::nullopt, std::nullopt)));
    // Without a valid format the single frame earns nothing, so this match scores 0 against the 20
    // already held.
    EXPECT_EQ(best->settings.baud_rate, 9600u);
    // 60 replaces it and ends the search.
    EXPECT_TRUE(keep_best(best, match(2400, 1, true, true, std::nullopt, "and")));
    // The 60 is made of 30 for the known protocol, 20 for the valid weight and 10 for its unit.
    EXPECT_EQ(best->settings.baud_rate, 2400u);

    std::optional<Matched> none;
    // A failed open also answers true but leaves the match empty, so a caller must not take true
    // to mean that something was found.
    EXPECT_TRUE(keep_best(none, OpenFailed{}));
    EXPECT_FALSE(none);
}

// A connected serial scale as the port filter sees it. Its id doubles as its name, and without a
// serial number it can be matched by port name only.
ScaleConfig serial_config(std::string id, std::string port,
                          std::optional<std::string> serial_no = std::nullopt) {
    ScaleConfig c;
    c.id = std::move(id);
    c.name = c.id;
    c.protocol = "mt-sics";
    SerialTransportConfig serial;
    serial.port = std::move(port);
    serial.serial_no = std::move(serial_no);
    c.transport = serial;
    return c;
}

TEST(PortFilter, DropsBluetoothDebugAndConnectedPorts) {
    // Both adapters carry the same vendor id and differ only in the serial number, so the serial
    // number alone explains why /dev/ttyUSB2 is dropped while /dev/ttyUSB1 stays.
    device::UsbPortKind with_serial;
    with_serial.vid = 0x0403;
    with_serial.serial_number = "A1";
    device::UsbPortKind without_serial;
    without_serial.vid = 0x0403;
    ScaleConfig hid;
    hid.id = "h";
    // The path deliberately equals a port name used in the table below. That port must still be
    // kept, which shows that only serial transports are compared with the ports.
    hid.transport = HidTransportConfig{"/dev/ttyACM0", 1, 2, "A1"};
    const std::vector<ScaleConfig> connected = {serial_config("a", "/dev/ttyUSB0"),
                                                serial_config("b", "/dev/ttyUSB9", "A1"), hid};

    struct Case {
        device::SerialPortInfo port;
        bool keep;
    };
    // Bluetooth ports are caught in two ways, by their kind and by their name, since the second
    // one is listed with an unknown kind. Debug ports are known by name alone, wherever the word
    // stands in it.
    const Case cases[] = {
        {{"/dev/ttyUSB1", without_serial}, true},
        {{"/dev/ttyS4", device::PciPortKind{}}, true},
        {{"/dev/rfcomm0", device::BluetoothPortKind{}}, false},
        {{"/dev/cu.Bluetooth-Incoming-Port", device::UnknownPortKind{}}, false},
        {{"/dev/cu.debug-console", device::UnknownPortKind{}}, false},
        {{"/dev/cu.wlan-debug", device::UnknownPortKind{}}, false},
        // A connected scale's port by name…
        {{"/dev/ttyUSB0", without_serial}, false},
        // …or its adapter under another name, by serial number.
        {{"/dev/ttyUSB2", with_serial}, false},
        // A HID scale's serial number says nothing about serial ports.
        {{"/dev/ttyACM0", without_serial}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_probeable_port(c.port, connected), c.keep) << c.port.name;
    // The same port was refused above, so the refusal came from the list of connected scales and
    // not from the port itself.
    EXPECT_TRUE(is_probeable_port({"/dev/ttyUSB0", without_serial}, {}));
}

TEST(HidCandidates, AreCertainAndLabelledByProductOrIds) {
    HidDeviceInfo named{"/dev/hidraw0", "Dymo", "M10 Scale", "S1", 0x0922, 0x8003};
    // With no product name the label is built from the ids as four upper-case hex digits each, so
    // 0x00ab becomes 00AB. The JSON fields carry the same ids as decimal numbers, 4660 and 171.
    HidDeviceInfo bare{"/dev/hidraw1", std::nullopt, std::nullopt, std::nullopt, 0x1234, 0x00ab};
    const auto candidates = hid_candidates({named, bare});
    ASSERT_EQ(candidates.size(), 2u);
    // The confidence is fixed at 100 and not summed from the evidence, which by the points of
    // score() would give only 60 here. The protocol also comes before the vendor, the reverse of
    // the order score() uses.
    EXPECT_EQ(Json(candidates[0]).dump(),
              R"({"transport":{"type":"hid","path":"/dev/hidraw0"},"label":"M10 Scale",)"
              R"("vid":2338,"pid":32771,"manufacturer":"Dymo","product":"M10 Scale",)"
              R"("serialNo":"S1","protocol":"hid-pos","confidence":100,"verdict":"scale",)"
              R"("evidence":[{"kind":"knownProtocol","id":"hid-pos"},)"
              R"({"kind":"knownVendor","name":"Dymo"}]})");
    // Strings the device lacks are left out of the record altogether; they are not written as null
    // or as empty text.
    EXPECT_EQ(Json(candidates[1]).dump(),
              R"({"transport":{"type":"hid","path":"/dev/hidraw1"},"label":"HID 1234:00AB",)"
              R"("vid":4660,"pid":171,"protocol":"hid-pos","confidence":100,"verdict":"scale",)"
              R"("evidence":[{"kind":"knownProtocol","id":"hid-pos"}]})");
}

TEST(Candidate, SerialFormWithAReading) {
    DeviceCandidate c;
    c.transport = SerialCandidate{"/dev/ttyUSB0", SerialSettings{4800, 7, Parity::Even, 1}};
    c.label = "/dev/ttyUSB0";
    c.confidence = 20;
    c.evidence.emplace_back(std::in_place_type<evidence::ValidWeightFormat>);
    // The number is given as digits and decimals: 125 with one decimal is 12.5 g, which appears
    // below as 12500000 micrograms.
    c.last_reading = Weight::from_decimal(125, 1, WeightUnit::Gram, false, WeightStatus::Ok, "12.5",
                                          "2026-03-01T09:15:02Z");
    // The verdict is never set on the candidate; it follows from the confidence of 20 when the
    // record is written.
    EXPECT_EQ(Json(c).dump(),
              R"({"transport":{"type":"serial","port":"/dev/ttyUSB0","settings":{"baudRate":4800,)"
              R"("dataBits":7,"parity":"even","stopBits":1}},"label":"/dev/ttyUSB0",)"
              R"("confidence":20,"verdict":"unknown","evidence":[{"kind":"validWeightFormat"}],)"
              R"("lastReading":{"micrograms":12500000,"decimals":1,"unit":"g","stable":false,)"
              R"("status":"ok","raw":"12.5","at":"2026-03-01T09:15:02Z"}})");
}

TEST(VendorTable, AdapterChipsTrySevenBaudsScaleMakersAndOthersEight) {
    const auto* ch340 = find_vendor(0x1A86);
    ASSERT_TRUE(ch340);
    EXPECT_EQ(ch340->name, "WCH CH340");
    // The order is checked along with the contents. The adapter list is the one of the scale maker
    // without 57600.
    EXPECT_THAT(std::vector<std::uint32_t>(ch340->bauds.begin(), ch340->bauds.end()),
                ::testing::ElementsAre(9600, 19200, 4800, 38400, 115200, 2400, 1200));
    const auto* dymo = find_vendor(0x0922);
    ASSERT_TRUE(dymo);
    EXPECT_THAT(std::vector<std::uint32_t>(dymo->bauds.begin(), dymo->bauds.end()),
                ::testing::ElementsAre(9600, 19200, 4800, 38400, 57600, 115200, 2400, 1200));
    EXPECT_TRUE(std::equal(default_bauds().begin(), default_bauds().end(), dymo->bauds.begin(),
                           dymo->bauds.end()));
    // A vendor id outside the table gives null, so callers must check the result before they read
    // the bauds.
    EXPECT_EQ(find_vendor(0x1234), nullptr);
}

}  // namespace
}  // namespace vost::scale
