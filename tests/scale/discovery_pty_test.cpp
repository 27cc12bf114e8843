// Discovery against simulated scales on pseudo-terminals: each plays its protocol only at its
// own line speed, as a real one does. The port listing comes from the test; every open goes to
// a real pseudo-terminal. Windows are shortened (a parameter), their proportions kept.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "baud_scale.hpp"
#include "connection_support.hpp"
#include "scale/discovery/pipeline.hpp"

namespace vost::scale::testing {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// 700/100/500 ms scaled down; a listen that never falls silent ends after two windows.
constexpr DiscoveryTimings kFast{80ms, 10ms, 40ms, 2};

const std::string kMtSics = "S S     12.345 g\r\n";
const std::string kAnd = "ST,+00012.345 g\r\n";
const std::string kOhaus = "     12.345 g      N\r\n";

std::vector<std::string> settings_tried(ListingFactory& factory, const std::string& port) {
    std::vector<std::string> out;
    for (const auto& open : factory.opens_of(port))
        out.push_back(open.settings.describe());
    return out;
}

std::vector<std::string> evidence_kinds(const DeviceCandidate& candidate) {
    std::vector<std::string> out;
    for (const auto& e : candidate.evidence)
        out.push_back(Json(e)["kind"].get<std::string>());
    return out;
}

std::vector<std::string> eight_n_one(std::initializer_list<int> bauds) {
    std::vector<std::string> out;
    for (int b : bauds)
        out.push_back(fmt::format("{} 8N1", b));
    return out;
}

class DiscoveryPty : public ::testing::Test {
  protected:
    std::shared_ptr<ListingFactory> factory = std::make_shared<ListingFactory>();
    std::shared_ptr<const ProtocolRegistry> registry =
        std::make_shared<ProtocolRegistry>(ProtocolRegistry::builtin());
    RecordingSink sink;
    SerialDiscovery discovery{registry, factory, kFast};
};

TEST_F(DiscoveryPty, SeveralPortsOfDifferentScalesBaudsAndNoise) {
    // Streams MT-SICS at 9600 behind an FTDI chip.
    BaudScale mt({.baud = B9600, .line = kMtSics});
    // Answers only the Ohaus request, at 4800, behind a CH340.
    BaudScale ohaus({.baud = B4800, .replies = {{"IP\r\n", kOhaus}}});
    // Streams A&D at 2400 on a port without USB details; line noise at every other baud.
    BaudScale and_scale({.baud = B2400, .line = kAnd, .noise_at_other_bauds = true});
    // Nothing at all behind a Dymo adapter.
    BaudScale silent({.baud = B9600});
    // Noise at every baud: never a line, never falls silent.
    BaudScale noisy({.baud = B300, .noise_at_other_bauds = true});
    const std::string missing = "/dev/pts/vost-no-such-port";

    std::vector<device::SerialPortInfo> ports = {
        usb_port(mt.port(), 0x0403, 0x6001),           usb_port(ohaus.port(), 0x1A86, 0x7523),
        {and_scale.port(), device::UnknownPortKind{}}, usb_port(silent.port(), 0x0922, 0x8003),
        {noisy.port(), device::PciPortKind{}},         usb_port(missing, 0x0403, 0x6015),
    };
    for (auto* scale : {&mt, &ohaus, &and_scale, &silent, &noisy})
        factory->open_under(scale->port(), scale->line());
    LogCapture log;
    const auto candidates = discovery.discover(ports, sink);

    // Most confident first; equal confidences keep the port order.
    ASSERT_EQ(candidates.size(), 6u);
    std::vector<std::string> order;
    for (const auto& c : candidates)
        order.push_back(std::get<SerialCandidate>(c.transport).port);
    EXPECT_THAT(order, ElementsAre(mt.port(), ohaus.port(), and_scale.port(), silent.port(),
                                   missing, noisy.port()));

    // A streaming scale at the first baud: one setting, ended by three weights.
    const auto& c_mt = candidates[0];
    EXPECT_EQ(settings_tried(*factory, mt.port()), eight_n_one({9600}));
    EXPECT_EQ(c_mt.protocol, "mt-sics");
    EXPECT_EQ(c_mt.confidence, 100);
    EXPECT_EQ(Json(c_mt.verdict), "scale");
    EXPECT_THAT(evidence_kinds(c_mt),
                ElementsAre("knownVendor", "knownProtocol", "validWeightFormat", "unit",
                            "repeatedReadings", "stableReading"));
    EXPECT_EQ(c_mt.label, mt.port() + " — USB (0403:6001)");
    EXPECT_EQ(c_mt.vid, 0x0403);
    ASSERT_TRUE(c_mt.last_reading);
    EXPECT_EQ(c_mt.last_reading->micrograms, 12'345'000);
    EXPECT_FALSE(c_mt.last_reading->at.empty());

    // Found by its answer to a probe at the third baud of a CH340; each pass writes every
    // distinct probe once ("SI" serves three protocols) and stops at the first answer.
    const auto& c_ohaus = candidates[1];
    EXPECT_EQ(settings_tried(*factory, ohaus.port()), eight_n_one({9600, 19200, 4800}));
    EXPECT_EQ(std::get<SerialCandidate>(c_ohaus.transport).settings,
              (SerialSettings{4800, 8, Parity::None, 1}));
    EXPECT_EQ(c_ohaus.protocol, "ohaus");
    EXPECT_EQ(c_ohaus.confidence, 100);
    const std::vector<std::string> pass = {"SI\r\n", "O8\r\n", "IP\r\n", "PRT\r\n"};
    std::vector<std::string> written = pass;
    written.insert(written.end(), pass.begin(), pass.end());
    written.insert(written.end(), pass.begin(), pass.begin() + 3);
    EXPECT_EQ(ohaus.commands(), written);

    // Noise at six bauds (each listen cut off at its limit), then the stream at 2400. A port
    // without USB details tries 57600 too.
    const auto& c_and = candidates[2];
    EXPECT_EQ(settings_tried(*factory, and_scale.port()),
              eight_n_one({9600, 19200, 4800, 38400, 57600, 115200, 2400}));
    EXPECT_EQ(c_and.protocol, "and");
    EXPECT_EQ(c_and.confidence, 80);
    EXPECT_EQ(c_and.vid, std::nullopt);
    EXPECT_EQ(c_and.label, and_scale.port());

    // Silence: every baud of the list, no 7E1, the first setting and the vendor's points.
    const auto& c_silent = candidates[3];
    EXPECT_EQ(settings_tried(*factory, silent.port()),
              eight_n_one({9600, 19200, 4800, 38400, 57600, 115200, 2400, 1200}));
    const auto silent_json = fmt::format(
        R"j({{"transport":{{"type":"serial","port":"{0}","settings":{{"baudRate":9600,)j"
        R"j("dataBits":8,"parity":"none","stopBits":1}}}},"label":"{0} — USB (0922:8003)",)j"
        R"j("vid":2338,"pid":32771,"confidence":30,"verdict":"unknown",)j"
        R"j("evidence":[{{"kind":"knownVendor","name":"Dymo"}},{{"kind":"noData"}}]}})j",
        silent.port());
    EXPECT_EQ(Json(c_silent).dump(), silent_json);

    // A port that cannot be opened: one try, logged once.
    const auto& c_missing = candidates[4];
    EXPECT_EQ(factory->opens_of(missing).size(), 1u);
    EXPECT_EQ(c_missing.confidence, 30);
    EXPECT_THAT(evidence_kinds(c_missing), ElementsAre("knownVendor", "noData"));
    const auto lines = log.lines();
    const auto open_failures = std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
        return l.starts_with("scale.discovery warn " + missing + " @ 9600 8N1 açılamadı: ");
    });
    EXPECT_EQ(open_failures, 1);

    // Bytes at every baud that never make a weight: every 8N1 setting, then every baud again
    // as 7E1, each listen bounded.
    const auto& c_noisy = candidates[5];
    auto expected = eight_n_one({9600, 19200, 4800, 38400, 57600, 115200, 2400, 1200});
    for (int baud : {9600, 19200, 4800, 38400, 57600, 115200, 2400, 1200})
        expected.push_back(fmt::format("{} 7E1", baud));
    EXPECT_EQ(settings_tried(*factory, noisy.port()), expected);
    EXPECT_EQ(c_noisy.confidence, 0);
    EXPECT_EQ(std::get<SerialCandidate>(c_noisy.transport).settings.describe(), "9600 8N1");
    EXPECT_THAT(evidence_kinds(c_noisy), ElementsAre("noData"));

    // Progress: every setting is announced before the port opens, a probe before it is written.
    std::vector<std::string> ohaus_progress;
    for (const auto& p : sink.progress())
        if (p.port == ohaus.port())
            ohaus_progress.push_back(
                fmt::format("{} {}", p.baud_rate, Json(p.phase).get<std::string>()));
    EXPECT_THAT(ohaus_progress, ElementsAre("9600 listen", "9600 probe", "19200 listen",
                                            "19200 probe", "4800 listen", "4800 probe"));
    std::vector<std::string> mt_progress;
    for (const auto& p : sink.progress())
        if (p.port == mt.port())
            mt_progress.push_back(Json(p).dump());
    EXPECT_THAT(
        mt_progress,
        ElementsAre(fmt::format(R"({{"port":"{}","baudRate":9600,"phase":"listen"}})", mt.port())));
}

TEST_F(DiscoveryPty, SevenBitTriesFollowOnlyBytesThatNothingUnderstood) {
    struct Case {
        const char* name;
        ScaleBehaviour behaviour;
        std::vector<std::string> tried;
    };
    auto all = eight_n_one({9600, 19200, 4800, 38400, 57600, 115200, 2400, 1200});
    auto with_7e1 = all;
    with_7e1.push_back("4800 7E1");
    with_7e1.push_back("2400 7E1");
    Case cases[] = {
        {"noise at 4800 and 2400: those two again as 7E1, in list order",
         {.baud = B9600, .noise_at = {B4800, B2400}},
         with_7e1},
        // A bare number scores 20: too weak to stop the search, enough to rule out 7E1.
        {"one weak 8N1 match rules 7E1 out",
         {.baud = B9600, .line = "12.5\r\n", .noise_at = {B4800, B2400}, .every = 10s},
         all},
    };
    for (auto& c : cases) {
        BaudScale scale(c.behaviour);
        auto fresh = std::make_shared<ListingFactory>();
        fresh->open_under(scale.port(), scale.line());
        SerialDiscovery quiet(registry, fresh, kFast);
        quiet.probe_enabled = false;
        const auto candidate = quiet.discover_port({scale.port(), device::UnknownPortKind{}}, sink);
        EXPECT_EQ(settings_tried(*fresh, scale.port()), c.tried) << c.name;
        // Nothing written without active probing.
        EXPECT_THAT(scale.commands(), ::testing::IsEmpty()) << c.name;
        EXPECT_EQ(std::get<SerialCandidate>(candidate.transport).settings.describe(), "9600 8N1")
            << c.name;
    }
}

TEST_F(DiscoveryPty, FixedSettingsAreTheOnlyOnesTried) {
    BaudScale scale({.baud = B19200, .line = kMtSics});
    discovery.fixed_settings = SerialSettings{19200, 8, Parity::None, 1};
    auto found = discovery.discover_port({scale.port(), device::UnknownPortKind{}}, sink);
    EXPECT_EQ(settings_tried(*factory, scale.port()), eight_n_one({19200}));
    EXPECT_EQ(found.protocol, "mt-sics");
    EXPECT_EQ(found.confidence, 80);  // no known vendor

    // At the wrong fixed speed it stays unknown: no baud search, no 7E1.
    discovery.fixed_settings = SerialSettings{9600, 8, Parity::None, 1};
    BaudScale other({.baud = B19200, .line = kMtSics, .noise_at_other_bauds = true});
    factory->open_under(other.port(), other.line());
    const auto before = factory->opens().size();
    found = discovery.discover_port({other.port(), device::UnknownPortKind{}}, sink);
    EXPECT_EQ(factory->opens().size(), before + 1);
    EXPECT_EQ(factory->opens().back().settings.describe(), "9600 8N1");
    EXPECT_EQ(found.confidence, 0);
}

}  // namespace
}  // namespace vost::scale::testing
