// The connection manager against simulated scales on pseudo-terminals.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include "connection_support.hpp"
#include "scale/config/settings.hpp"
#include "scale/connection/manager.hpp"
#include "support/child_process.hpp"
#include "support/eventually.hpp"
#include "support/recording_frontend.hpp"

namespace vost::scale {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Clock;
using testing::ListingFactory;
using testing::LogCapture;
using testing::PluggableScale;
using testing::RecordingSink;
using testing::TempDir;
using State = ConnectionStatus::State;

// The names of this process's threads.
std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    // Linux keeps one directory per thread here, and its comm file holds the thread's name without
    // the rest of the process's details. A thread that ends during the walk leaves a file that
    // cannot be read, which adds an empty name instead of failing the test.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

// Counts whole names, not prefixes. The kernel keeps at most 15 bytes of a thread name, so a
// longer one has to be given in its cut form to match.
std::size_t threads_named(const std::string& name) {
    auto names = thread_names();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

using vost::testing::eventually;

// The id doubles as the name, and the line settings are the ones diagnostics print as "9600 8N1".
// The three trailing fields stay empty, so the config says nothing about the USB adapter; tests
// that need its ids or serial number fill them in afterwards.
ScaleConfig serial_config(const std::string& id, const std::string& port,
                          const std::string& protocol = "lab") {
    ScaleConfig config;
    config.id = id;
    config.name = id;
    config.transport = SerialTransportConfig{port, {9600, 8, Parity::None, 1}, {}, {}, {}};
    config.protocol = protocol;
    return config;
}

// Gives each test a fresh manager with its own port factory, event recorder and temporary
// directory. Simulated scales are locals of the test body, so they are gone before TearDown runs.
// A test that needs other timings or another sink calls start again, and has to do so before it
// connects anything: from then on only the new factory is watched.
class Connections : public ::testing::Test {
  protected:
    void SetUp() override { start(); }

    void start(ManagerTimings timings = {}, std::shared_ptr<EventSink> sink = nullptr) {
        factory = std::make_shared<ListingFactory>();
        // A weak reference does not keep the factory alive, so it expires only when the manager
        // and whatever else shares the factory have let go. That makes it a test for connection
        // threads that are still running.
        watched = factory;
        recorder = std::make_shared<RecordingSink>();
        // With a sink of the test's own, the recorder receives nothing and its wait functions are
        // of no use; such a test has to wait on its own sink.
        manager = std::make_unique<ScaleManager>(testing::test_registry(), factory,
                                                 sink ? sink : recorder, timings);
    }

    // Every connection thread has ended before the scales and sinks of the test go away.
    void TearDown() override {
        // Both of the fixture's references must go before the wait, or the factory could never be
        // released and the check would fail every time. A test that has already reset them loses
        // nothing: resetting an empty pointer does nothing.
        manager.reset();
        factory.reset();
        EXPECT_TRUE(testing::wait_released(watched)) << "a connection thread did not end";
    }

    std::string port(const std::string& name) const { return (dir.path() / name).string(); }

    // Declared first and so destroyed last: the directory outlives the manager and the factory
    // that work with paths inside it.
    TempDir dir;
    std::shared_ptr<ListingFactory> factory;
    std::weak_ptr<ListingFactory> watched;
    std::shared_ptr<RecordingSink> recorder;
    std::unique_ptr<ScaleManager> manager;
};

// Follows readings from the line to the JSON the page receives, with the real application sink in
// place of the recorder.
TEST_F(Connections, WeightsReachThePageAsEvents) {
    auto frontend = std::make_shared<vost::testing::RecordingFrontend>();
    auto app = platform::AppHandle::create(vost::testing::test_app_config(), frontend);
    // Replaces the manager made by SetUp while it has no connections yet; all waits below
    // therefore go through the frontend.
    start({}, std::make_shared<AppEventSink>(app));

    PluggableScale scale(port("ttyUSB0"));
    ASSERT_TRUE(manager->connect(serial_config("tezgah", scale.port())));
    ASSERT_TRUE(frontend->wait_for("scale-connection", 2));
    // The second reading is split across two writes. "U 0" has to be kept until ".5 g" and the
    // line end arrive, and then gives a single reading of 0.5 g, or 500,000 micrograms.
    scale.send("S  12.345 g\r\nU 0");
    scale.send(".5 g\r\n");
    ASSERT_TRUE(frontend->wait_for("scale-weight", 2));

    auto connection = frontend->emitted("scale-connection");
    EXPECT_EQ(connection[0].payload.dump(), R"({"scaleId":"tezgah","status":"connecting"})");
    EXPECT_EQ(connection[1].payload.dump(), R"({"scaleId":"tezgah","status":"connected"})");

    auto weights = frontend->emitted("scale-weight");
    auto first = weights[0].payload;
    // The time differs on every run, so it is only checked for being present and then replaced by
    // a fixed text. The whole payload, field order included, can then be compared as one string.
    ASSERT_FALSE(first["weight"]["at"].get<std::string>().empty());
    first["weight"]["at"] = "T";
    EXPECT_EQ(first.dump(),
              R"({"scaleId":"tezgah","weight":{"micrograms":12345000,"decimals":3,"unit":"g",)"
              R"("stable":true,"status":"ok","raw":"S  12.345 g","at":"T"}})");
    EXPECT_EQ(weights[1].payload["weight"]["micrograms"], 500'000);
    EXPECT_EQ(weights[1].payload["weight"]["stable"], false);

    EXPECT_EQ(manager->status("tezgah"), ConnectionStatus::connected());
    EXPECT_EQ(manager->statuses(),
              (std::map<std::string, ConnectionStatus>{{"tezgah", ConnectionStatus::connected()}}));
    EXPECT_EQ(manager->connected_configs(),
              std::vector<ScaleConfig>{serial_config("tezgah", scale.port())});
    EXPECT_EQ(threads_named("scale-tezgah"), 1u);

    // The ring saw the bytes as they came; streaming sends what comes next.
    auto ring = manager->diagnostics_snapshot("tezgah");
    ASSERT_TRUE(ring.has_value());
    ASSERT_FALSE(ring->empty());
    EXPECT_EQ(ring->front().direction, Direction::Rx);
    EXPECT_EQ(ring->front().port, scale.port() + " @ 9600 8N1");
    // Recording and streaming are separate: the ring already holds entries, yet the page has been
    // sent none, because streaming has not been turned on.
    EXPECT_TRUE(frontend->emitted("scale-diagnostic").empty());
    ASSERT_TRUE(manager->set_diagnostics_streaming("tezgah", true));
    scale.send("S 1.000 g\r\n");
    ASSERT_TRUE(frontend->wait_for("scale-diagnostic", 1));
    auto diagnostic = frontend->emitted("scale-diagnostic")[0].payload;
    EXPECT_EQ(diagnostic["scaleId"], "tezgah");
    // Control characters appear escaped in the text form, so the line end is four visible
    // characters here, not two raw bytes.
    EXPECT_EQ(diagnostic["ascii"], "S 1.000 g\\r\\n");
    EXPECT_EQ(diagnostic["port"], scale.port() + " @ 9600 8N1");
    ASSERT_TRUE(manager->disconnect("tezgah"));
    frontend->drain();
}

// The id is cut so that the name fits: "scale-" takes 6 bytes, "ç" takes 2 in UTF-8 and "ekmece-"
// takes 7, which makes 15 in all.
TEST_F(Connections, ThreadNamesAreCutToTheSystemLimit) {
    PluggableScale scale(port("ttyUSB0"));
    ASSERT_TRUE(manager->connect(serial_config("çekmece-tartısı-2", scale.port())));
    ASSERT_TRUE(recorder->wait_state("çekmece-tartısı-2", State::Connected));
    // 15 bytes at most, never half a character: "scale-çekmece-" is 15 bytes.
    EXPECT_EQ(threads_named("scale-çekmece-"), 1u);
}

// Covers the transmit side: which bytes go out for a tare and for a poll, and which error comes
// back when a tare cannot be sent. The "lab" protocol has both commands, while "generic-ascii" has
// neither, so its scale must see a silent line.
TEST_F(Connections, TareAndPollBytesReachTheScale) {
    PluggableScale scale(port("ttyUSB0"));
    PluggableScale generic(port("ttyUSB1"));
    ASSERT_TRUE(manager->connect(serial_config("lab", scale.port())));
    ASSERT_TRUE(manager->connect(serial_config("gen", generic.port(), "generic-ascii")));
    ASSERT_TRUE(recorder->wait_state("lab", State::Connected));
    ASSERT_TRUE(recorder->wait_state("gen", State::Connected));

    ASSERT_TRUE(manager->tare("lab"));
    // On a slow machine the first polls may go out before the tare; the tare follows them whole.
    std::string first = scale.receive(3, 2s);
    // Both commands are three bytes long, so reading three at a time keeps the stream aligned. Up
    // to ten polls are skipped; anything else, including a timeout, ends the loop and is judged by
    // the check below.
    for (int polls = 0; first == "P\r\n" && polls < 10; ++polls)
        first = scale.receive(3, 2s);
    EXPECT_EQ(first, "T\r\n");
    // A silent scale is asked for a reading, again and again.
    EXPECT_EQ(scale.receive(6, 3s), "P\r\nP\r\n");
    auto ring = manager->diagnostics_snapshot("lab");
    // At least the tare and the two polls just received must have been recorded. The tare is
    // searched for, not expected at a fixed place, since polls may have come before it.
    ASSERT_GE(ring->size(), 3u);
    auto tare = std::find_if(ring->begin(), ring->end(),
                             [](const auto& entry) { return entry.ascii == "T\\r\\n"; });
    ASSERT_NE(tare, ring->end());
    EXPECT_EQ(tare->direction, Direction::Tx);

    // The two refusals have different causes: "gen" is connected but its protocol has no tare
    // command, while "nobody" was never given to the manager.
    const std::pair<std::expected<void, ScaleError>, std::string> refused[] = {
        {manager->tare("gen"),
         "[SCALE-106] desteklenmeyen protokol: Generic ASCII dara komutu "
         "desteklemiyor"},
        {manager->tare("nobody"), "[SCALE-112] terazi bulunamadı: nobody"},
    };
    for (const auto& [result, display] : refused) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().display(), display);
    }
    EXPECT_EQ(generic.receive(1, 300ms), "");  // nothing was ever written to it

    // A scale that is not connected takes no tare.
    ASSERT_TRUE(manager->disconnect("lab"));
    auto disconnected = manager->tare("lab");
    ASSERT_FALSE(disconnected.has_value());
    // The entry survives a disconnect, so the error is about the lost device and not about an
    // unknown id as it was for "nobody".
    EXPECT_EQ(disconnected.error(), (ScaleError{ScaleErrorKind::DeviceDisconnected, "lab"}));
    // This one has an entry and a running connection but has never reached its port; a tare must
    // be refused in the same way, not kept for later.
    ASSERT_TRUE(manager->connect(serial_config("absent", port("ttyUSB9"))));
    ASSERT_TRUE(recorder->wait_state("absent", State::Disconnected));
    EXPECT_EQ(manager->tare("absent").error().kind, ScaleErrorKind::DeviceDisconnected);
}

// Walks one connection through a lost cable, several failed attempts and a return, checking the
// reports, the pace of the attempts and that no bytes survive from the old line.
TEST_F(Connections, UnplugHalfAFrameAndReplug) {
    LogCapture log;
    PluggableScale scale(port("ttyUSB0"));
    ASSERT_TRUE(manager->connect(serial_config("a", scale.port())));
    ASSERT_TRUE(recorder->wait_state("a", State::Connected));
    scale.send("S 1.000 g\r\n");
    ASSERT_TRUE(recorder->wait_weights("a", 1));

    // Half a frame, then the cable goes.
    scale.send("S 9.99");
    // Gives the connection time to read the half frame, so that it is in the connection's hands,
    // not on the line, when the cable goes.
    std::this_thread::sleep_for(150ms);
    // Taken before the unplug, so the measured gap can only be longer than the real wait; the
    // lower bound of 2 s further down stays valid on a slow machine.
    const auto unplugged_at = Clock::now();
    scale.unplug();
    ASSERT_TRUE(recorder->wait_state("a", State::Disconnected));
    auto lost = recorder->statuses("a").back();
    // Only the start of the reason is fixed, hence the prefix test. The complete status is kept in
    // "lost" so that it can be compared with the full history later.
    EXPECT_EQ(lost.reason->rfind("[SCALE-109] cihaz bağlantısı koptu: ", 0), 0u) << *lost.reason;

    // Each later attempt finds no port; the page hears of it once.
    const auto missing =
        ConnectionStatus::disconnected("[SCALE-101] port bulunamadı: " + scale.port());
    ASSERT_TRUE(recorder->wait_status("a", missing, 4s));
    // Failed attempts count as opens too: the first one succeeded, and the other three found no
    // port. That is enough to show a repeated failure being reported once.
    ASSERT_TRUE(eventually([&] { return factory->opens_of(scale.port()).size() >= 4; }, 8s));
    auto statuses = recorder->statuses("a");
    EXPECT_EQ(statuses,
              (std::vector<ConnectionStatus>{ConnectionStatus::connecting(),
                                             ConnectionStatus::connected(), lost, missing}));
    EXPECT_TRUE(log.contains(
        "scale.connection warn a: bağlı değil — [SCALE-101] port bulunamadı: " + scale.port()));

    // Attempts come every 2 s: never sooner, and not much later.
    auto opens = factory->opens_of(scale.port());
    // Index 0 is the successful open, so index 1 is the first attempt after the loss. It too has
    // to wait the full 2 s instead of following at once.
    EXPECT_GE(opens[1].at - unplugged_at, 2s);
    for (std::size_t i = 2; i < opens.size(); ++i) {
        EXPECT_GE(opens[i].at - opens[i - 1].at, 2s);
        // The upper bound leaves one second for scheduling delays. With the lower bound it shows a
        // steady pace, without growing pauses.
        EXPECT_LT(opens[i].at - opens[i - 1].at, 3s);
    }

    // Plugged back: connected at the next attempt; the half frame is gone with the old line.
    scale.plug();
    ASSERT_TRUE(recorder->wait_status("a", ConnectionStatus::connected(), 3s));
    // The leading " g" is bait: joined to the old "S 9.99" it would make a valid reading of 9.99
    // g. Only the 2 g reading may arrive.
    scale.send(" g\r\nS 2.000 g\r\n");
    ASSERT_TRUE(recorder->wait_weights("a", 2));
    auto weights = recorder->weights("a");
    ASSERT_EQ(weights.size(), 2u);
    EXPECT_EQ(weights[1].micrograms, 2'000'000);
    EXPECT_EQ(manager->status("a"), ConnectionStatus::connected());
}

// Here the scale is a separate process that dies without warning, so its end of the line is closed
// by the system and not by the test.
TEST_F(Connections, AKilledScaleIsReportedAndFoundAgain) {
    const std::string link = port("ttyUSB0");
    auto spawn = [&](const std::string& line) {
        auto child = vost::testing::ChildProcess::spawn(
            {{FAKE_SCALE, link, "20", line, "S 7.7"}, std::nullopt, ""});
        EXPECT_TRUE(child.has_value());
        // Starting the process is not enough: the link must exist before the caller connects, or
        // the first attempt would find no port and the next would come only 2 s later.
        EXPECT_TRUE(eventually([&] { return fs::exists(link); }));
        return std::move(*child);
    };
    auto first = spawn("S 1.000 g");
    ASSERT_TRUE(manager->connect(serial_config("a", link)));
    ASSERT_TRUE(recorder->wait_weights("a", 3));

    // Killed while the last frame is half sent.
    ASSERT_TRUE(eventually([&] {
        // The newest entry ending in the unfinished frame shows that the connection has read it.
        // Killing the process before that would not test a leftover.
        auto ring = manager->diagnostics_snapshot("a");
        return !ring->empty() && ring->back().ascii.ends_with("S 7.7");
    }));
    first.kill();
    ASSERT_TRUE(recorder->wait_state("a", State::Disconnected));
    EXPECT_EQ(recorder->statuses("a").back().reason->rfind("[SCALE-109] ", 0), 0u);

    auto second = spawn("S 3.000 g");
    ASSERT_TRUE(recorder->wait_status("a", ConnectionStatus::connected(), 5s));
    // The last reading is compared and not the count, because the number of 1 g readings taken
    // before the kill varies from run to run. The list cannot be empty here: three readings were
    // awaited above.
    ASSERT_TRUE(recorder->wait([&] {
        auto weights = recorder->weights("a");
        return weights.back().micrograms == 3'000'000;
    }));
    // A leftover "S 7.7" joined to bytes of the new process would show up as a third value. Each
    // reading must be exactly 1 g or 3 g.
    for (const auto& weight : recorder->weights("a"))
        EXPECT_TRUE(weight.micrograms == 1'000'000 || weight.micrograms == 3'000'000) << weight.raw;
    ASSERT_TRUE(manager->disconnect("a"));
}

// Sends a megabyte of noise and then a valid frame: the connection must neither drop, nor report
// more than its two usual statuses, nor let the diagnostics grow without limit.
TEST_F(Connections, AFloodOfGarbageNeitherStopsNorFloodsTheConnection) {
    PluggableScale scale(port("ttyUSB0"));
    ASSERT_TRUE(manager->connect(serial_config("a", scale.port())));
    ASSERT_TRUE(recorder->wait_state("a", State::Connected));

    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string garbage(1 << 20, '\0');
    for (auto& c : garbage)
        c = static_cast<char>(random() % 256);
    // Readings never start with a byte above 0x7F; this keeps chance readings out.
    for (std::size_t i = 0; i < garbage.size(); i += 97)
        garbage[i] = '\xFF';
    // Sent while the connection reads: the line's buffer is far smaller than the flood.
    for (std::size_t i = 0; i < garbage.size(); i += 4096)
        scale.send(std::string_view(garbage).substr(i, 4096));
    // The leading line end closes whatever unfinished line the garbage left behind. Without it the
    // reading would be the tail of a garbage line and not a frame of its own.
    scale.send("\r\nS 4.321 g\r\n");
    // Waits for the value, not for a number of readings, and allows longer than usual because the
    // whole flood has to be read first.
    ASSERT_TRUE(recorder->wait(
        [&] {
            auto weights = recorder->weights("a");
            return !weights.empty() && weights.back().micrograms == 4'321'000;
        },
        15s));
    EXPECT_EQ(recorder->statuses("a"),
              (std::vector<ConnectionStatus>{ConnectionStatus::connecting(),
                                             ConnectionStatus::connected()}));
    // The flood holds far more entries than the ring keeps, so a full ring at exactly its capacity
    // shows that old entries make room for new ones.
    EXPECT_EQ(manager->diagnostics_snapshot("a")->size(), DiagnosticsRing::kCapacity);
    scale.send("S 5.000 g\r\n");
    EXPECT_TRUE(
        recorder->wait([&] { return recorder->weights("a").back().micrograms == 5'000'000; }));
}

// Runs two connections with different protocols side by side and checks that readings do not cross
// over. The values are far apart, 1 to 5 g on the left and 101 to 105 g on the right, so a
// mixed-up reading would be noticed.
TEST_F(Connections, TwoScalesAtOnce) {
    PluggableScale left(port("ttyUSB0"));
    PluggableScale right(port("ttyUSB1"));
    ASSERT_TRUE(manager->connect(serial_config("left", left.port())));
    ASSERT_TRUE(manager->connect(serial_config("right", right.port(), "plain")));
    ASSERT_TRUE(recorder->wait_state("left", State::Connected));
    ASSERT_TRUE(recorder->wait_state("right", State::Connected));

    for (int i = 1; i <= 5; ++i) {
        left.send("S " + std::to_string(i) + ".000 g\r\n");
        right.send(std::to_string(100 + i) + ".0 g\r\n");
    }
    ASSERT_TRUE(recorder->wait_weights("left", 5));
    ASSERT_TRUE(recorder->wait_weights("right", 5));
    for (int i = 0; i < 5; ++i) {
        // Order matters as well as value: for i = 2 the left must hold 3,000,000 micrograms and
        // the right 103,000,000.
        EXPECT_EQ(recorder->weights("left")[i].micrograms, (i + 1) * 1'000'000);
        EXPECT_EQ(recorder->weights("right")[i].micrograms, (101 + i) * 1'000'000LL);
    }
    EXPECT_EQ(threads_named("scale-left"), 1u);
    EXPECT_EQ(threads_named("scale-right"), 1u);

    // One goes, the other keeps weighing.
    ASSERT_TRUE(manager->disconnect("left"));
    right.send("106.0 g\r\n");
    ASSERT_TRUE(recorder->wait_weights("right", 6));
    // The two queries treat a disconnected scale differently: its status stays listed, while its
    // config is left out of the connected ones.
    EXPECT_EQ(manager->statuses(),
              (std::map<std::string, ConnectionStatus>{{"left", ConnectionStatus::disconnected()},
                                                       {"right", ConnectionStatus::connected()}}));
    EXPECT_EQ(manager->connected_configs(),
              std::vector<ScaleConfig>{serial_config("right", right.port(), "plain")});
}

// Takes one id through its whole life: disconnected but still listed, connected again over an
// existing entry, and finally forgotten.
TEST_F(Connections, DisconnectForgetAndReplace) {
    PluggableScale scale(port("ttyUSB0"));
    ASSERT_TRUE(manager->connect(serial_config("a", scale.port())));
    ASSERT_TRUE(recorder->wait_state("a", State::Connected));

    // Disconnect: at once, for good, and the entry stays.
    ASSERT_TRUE(manager->disconnect("a"));
    EXPECT_EQ(manager->status("a"), ConnectionStatus::disconnected());
    EXPECT_EQ(recorder->statuses("a").back(), ConnectionStatus::disconnected());
    ASSERT_TRUE(eventually([] { return threads_named("scale-a") == 0; }, 1s));
    // Nobody has the port open now, so these bytes wait on the line. They must not reach the page
    // until a new connection reads them, which happens further down.
    scale.send("S 1.000 g\r\n");
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(recorder->weights("a").empty());
    // Connecting, connected and disconnected: nothing may follow the last, although the scale has
    // sent a reading since.
    EXPECT_EQ(recorder->statuses("a").size(), 3u);
    EXPECT_EQ(manager->statuses().size(), 1u);
    EXPECT_TRUE(manager->diagnostics_snapshot("a").has_value());

    // Connecting again replaces the entry; the old thread, if any, is gone first.
    ASSERT_TRUE(manager->connect(serial_config("a", scale.port())));
    // The second connect comes with no disconnect in between, so the manager has to end the first
    // connection itself. Two readers on one line would split its bytes between them.
    ASSERT_TRUE(manager->connect(serial_config("a", scale.port())));
    EXPECT_TRUE(eventually([] { return threads_named("scale-a") == 1; }, 1s));
    ASSERT_TRUE(recorder->wait_state("a", State::Connected));
    scale.send("S 2.000 g\r\n");
    // The new connection reads what waited on the line, once: one reader, one event each.
    ASSERT_TRUE(recorder->wait_weights("a", 2));
    // Leaves time for a duplicate to show up; waiting for two readings alone would also pass with
    // three.
    std::this_thread::sleep_for(100ms);
    auto weights = recorder->weights("a");
    ASSERT_EQ(weights.size(), 2u);
    EXPECT_EQ(weights[0].micrograms, 1'000'000);
    EXPECT_EQ(weights[1].micrograms, 2'000'000);

    // Forget: the entry goes; the id answers as never connected.
    manager->forget("a");
    // Forgetting twice is allowed: the second call finds no entry and has nothing to report.
    manager->forget("a");
    // A forgotten id and a disconnected one give the same status. Only the list of statuses, or
    // the errors below, tell them apart.
    EXPECT_EQ(manager->status("a"), ConnectionStatus::disconnected());
    EXPECT_TRUE(manager->statuses().empty());
    ASSERT_TRUE(eventually([] { return threads_named("scale-a") == 0; }, 1s));

    const ScaleError missing{ScaleErrorKind::NotFound, "a"};
    EXPECT_EQ(manager->disconnect("a").error(), missing);
    EXPECT_EQ(manager->diagnostics_snapshot("a").error(), missing);
    EXPECT_EQ(manager->set_diagnostics_streaming("a", true).error(), missing);

    auto unknown = manager->connect(serial_config("b", scale.port(), "nope"));
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().display(), "[SCALE-106] desteklenmeyen protokol: nope");
    // The protocol is checked before an entry is made, so a refused connect leaves nothing behind.
    EXPECT_TRUE(manager->statuses().empty());
}

// Looks for a late report from the connection thread that would overwrite the disconnected state.
// Forty rounds cut the connection at different moments while readings keep coming.
TEST_F(Connections, DisconnectAlwaysHasTheLastWord) {
    PluggableScale scale(port("ttyUSB0"));
    testing::Chatter streamer({{&scale, "S 1.000 g\r\n"}}, 2ms);
    // Reports that take a while to send leave room for a disconnect in between.
    recorder->slow_reports = 15ms;
    std::mt19937 random(11);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(manager->connect(serial_config("a", scale.port())));
        // Anything from 0 to just under 30 ms, up to about twice the delay of a report, so the
        // disconnect can fall before the port opens, in the middle of a report or after it.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30'000));
        ASSERT_TRUE(manager->disconnect("a"));
        // Whatever the thread had stored before the stop went out before this.
        EXPECT_EQ(recorder->statuses("a").back(), ConnectionStatus::disconnected()) << i;
    }
    // A report still on its way from an ended thread would arrive within this pause and replace
    // the last status.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder->statuses("a").back(), ConnectionStatus::disconnected());
    EXPECT_EQ(manager->status("a"), ConnectionStatus::disconnected());
}

// Four threads call the manager at random for two seconds on a single id. What each call returns
// is not checked, because another caller may have changed the entry just before; what counts is
// the state left at the end.
TEST_F(Connections, ConcurrentCallersLeaveOneConsistentConnection) {
    PluggableScale scale(port("ttyUSB0"));
    std::atomic<bool> done{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        // The number is captured by value because the loop variable changes while the threads run.
        // The rest is captured by reference, which holds because all callers are joined before
        // those locals go away. The number also seeds the generator, so each caller follows its
        // own sequence.
        callers.emplace_back([&, t] {
            std::mt19937 random(t);
            while (!done) {
                // Connect has two cases out of seven, so there is more often a connection for the
                // other calls to act on.
                switch (random() % 7) {
                    case 0:
                    case 1:
                        (void)manager->connect(serial_config("a", scale.port()));
                        break;
                    case 2:
                        (void)manager->disconnect("a");
                        break;
                    case 3:
                        (void)manager->tare("a");
                        break;
                    case 4:
                        manager->forget("a");
                        break;
                    case 5:
                        (void)manager->statuses();
                        (void)manager->connected_configs();
                        break;
                    default:
                        (void)manager->set_diagnostics_streaming("a", random() % 2);
                        (void)manager->diagnostics_snapshot("a");
                }
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
            }
        });
    }
    std::this_thread::sleep_for(2s);
    done = true;
    for (auto& caller : callers)
        caller.join();

    // Whatever came before, one connect gives one working connection.
    ASSERT_TRUE(manager->connect(serial_config("a", scale.port())));
    // Exactly one thread: the last connect starts its own, and those left over from the callers
    // have to end.
    ASSERT_TRUE(eventually([] { return threads_named("scale-a") == 1; }, 2s));
    ASSERT_TRUE(
        eventually([&] { return manager->status("a") == ConnectionStatus::connected(); }, 3s));
    // One frame must add exactly one reading to this count. The pause before the last check is
    // there to catch a second report of the same frame.
    const auto before = recorder->weights("a").size();
    scale.send("S 8.000 g\r\n");
    ASSERT_TRUE(recorder->wait_weights("a", before + 1));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(recorder->weights("a").size(), before + 1);
}

// Destroys the manager while one thread is reading and another is waiting between attempts, the
// two states in which a stop could go unnoticed.
TEST_F(Connections, DroppingTheManagerStopsEveryConnectionPromptly) {
    PluggableScale present(port("ttyUSB0"));
    ASSERT_TRUE(manager->connect(serial_config("present", present.port())));
    ASSERT_TRUE(manager->connect(serial_config("absent", port("ttyUSB9"))));
    ASSERT_TRUE(recorder->wait_state("present", State::Connected));
    ASSERT_TRUE(recorder->wait_state("absent", State::Disconnected));
    std::this_thread::sleep_for(200ms);  // "absent" now waits out its 2 s

    // Counted before the manager goes, so that the last check can tell whether a thread reported
    // anything while it was being stopped.
    const auto events = recorder->events("connection").size();
    // The same order as in TearDown, done here so that the wait can have a limit of its own: 1 s
    // is shorter than the 2 s between attempts, so a thread that slept its wait out would fail the
    // test.
    manager.reset();
    factory.reset();
    // Well before the 2 s wait is over: the stop wakes the waiting thread.
    EXPECT_TRUE(testing::wait_released(watched, 1s));
    EXPECT_EQ(threads_named("scale-present") + threads_named("scale-absent"), 0u);
    EXPECT_EQ(recorder->events("connection").size(), events);  // a stopped thread says nothing
}

// Adds configs that carry the USB ids of their adapter. With these a connection can look for its
// scale on other ports of the same kind of adapter when the configured port is gone.
class FollowingPorts : public Connections {
  protected:
    static constexpr std::uint16_t kVid = 0x0403;
    static constexpr std::uint16_t kPid = 0x6001;

    ScaleConfig adapter_config(const std::string& id, const std::string& port) {
        auto config = serial_config(id, port);
        // This access throws for any other kind of transport, which cannot happen here since
        // serial_config makes serial ones only.
        auto& serial = std::get<SerialTransportConfig>(config.transport);
        serial.vid = kVid;
        serial.pid = kPid;
        return config;
    }
};

// The configured port is not in the list, so the connection has to search. Of the four candidates
// it may listen only to those that nobody else has a claim on, and it must settle on the one that
// sends readings it understands.
TEST_F(FollowingPorts, AScaleThatMovedIsFoundWithoutTakingOtherScalesPorts) {
    LogCapture log;
    // On the same kind of adapter: a port that only babbles, the port of another configured
    // scale, the port of another running connection, and our scale under a new name.
    PluggableScale babbler(port("ttyUSB1"));
    PluggableScale configured(port("ttyUSB2"));
    PluggableScale running(port("ttyUSB3"));
    PluggableScale ours(port("ttyUSB4"));
    testing::Chatter chatter({{&babbler, "hello\r\n"},
                              {&configured, "S 2.000 g\r\n"},
                              {&running, "S 3.000 g\r\n"},
                              {&ours, "S 4.000 g\r\n"}},
                             50ms);
    factory->set_ports({testing::usb_port(port("ttyUSB1"), kVid, kPid),
                        testing::usb_port(port("ttyUSB2"), kVid, kPid),
                        testing::usb_port(port("ttyUSB3"), kVid, kPid),
                        testing::usb_port(port("ttyUSB4"), kVid, kPid)});

    // The service keeps the settings; its hook writes a found port into the file.
    ScaleSettings settings;
    // "b" is in the settings but never connected, so the manager can learn of its port only
    // through the claimed-ports hook. Its readings are valid for the protocol, so opening that
    // port would look like a find.
    settings.scales = {adapter_config("a", port("ttyUSB0")), adapter_config("b", port("ttyUSB2"))};
    ASSERT_TRUE(save_settings(dir.path() / "app", settings));
    std::mutex hook_mutex;
    std::vector<std::pair<std::string, std::string>> moved;
    // Stands in for the service and records each move. The test body reads the same list while the
    // connection may still be running, which is why both sides take the mutex.
    manager->on_port_moved([&](const std::string& id, const std::string& new_port) {
        std::lock_guard lock(hook_mutex);
        moved.emplace_back(id, new_port);
        auto copy = *load_settings(dir.path() / "app");
        // Index 0 is "a", the only scale expected to move; the other entry is written back as it
        // was loaded.
        std::get<SerialTransportConfig>(copy.scales[0].transport).port = new_port;
        ASSERT_TRUE(save_settings(dir.path() / "app", copy));
    });
    // Returns the ports of all configured scales but the one asking, read from the file each time
    // so that a saved move counts at once. For "a" that is ttyUSB2 alone.
    manager->on_claimed_ports([&](const std::string& id) {
        std::vector<std::string> ports;
        const auto current = load_settings(dir.path() / "app");
        for (const auto& scale : current->scales)
            if (scale.id != id)
                ports.push_back(std::get<SerialTransportConfig>(scale.transport).port);
        return ports;
    });

    // "c" is missing from the settings, so the hook does not name its port; the manager has to
    // spare it because a connection is using it. It is connected first so that it holds the port
    // before the search starts.
    auto other = serial_config("c", port("ttyUSB3"));
    ASSERT_TRUE(manager->connect(other));
    ASSERT_TRUE(recorder->wait_state("c", State::Connected));
    ASSERT_TRUE(manager->connect(adapter_config("a", port("ttyUSB0"))));
    ASSERT_TRUE(recorder->wait_status("a", ConnectionStatus::connected(), 6s));

    EXPECT_EQ(factory->opens_of(port("ttyUSB1")).size(), 1u);  // listened to, not found
    EXPECT_TRUE(factory->opens_of(port("ttyUSB2")).empty());
    EXPECT_EQ(factory->opens_of(port("ttyUSB3")).size(), 1u);  // by its own connection only
    {
        std::lock_guard lock(hook_mutex);
        EXPECT_EQ(moved,
                  (std::vector<std::pair<std::string, std::string>>{{"a", port("ttyUSB4")}}));
    }
    EXPECT_TRUE(log.contains("scale.connection info a: terazi " + port("ttyUSB0") + " yerine " +
                             port("ttyUSB4") + " portunda bulundu"));
    ASSERT_TRUE(recorder->wait([&] {
        auto weights = recorder->weights("a");
        return !weights.empty() && weights.back().micrograms == 4'000'000;
    }));
    // The connection, discovery and the file all know the new name; the other scale is intact.
    auto connected = manager->connected_configs();
    ASSERT_EQ(connected.size(), 2u);
    // "a" comes first although "c" was connected earlier.
    EXPECT_EQ(std::get<SerialTransportConfig>(connected[0].transport).port, port("ttyUSB4"));
    auto saved = *load_settings(dir.path() / "app");
    EXPECT_EQ(std::get<SerialTransportConfig>(saved.scales[0].transport).port, port("ttyUSB4"));
    EXPECT_EQ(saved.scales[1], settings.scales[1]);

    // Unplugged and back under the new name: the connection looks there, not at the old one.
    ours.unplug();
    // The reason names ttyUSB4, which shows that the new port has replaced the old one in the
    // running connection, not just in the file.
    ASSERT_TRUE(recorder->wait_status(
        "a", ConnectionStatus::disconnected("[SCALE-101] port bulunamadı: " + port("ttyUSB4")),
        5s));
    ours.plug();
    ASSERT_TRUE(recorder->wait_status("a", ConnectionStatus::connected(), 5s));
    {
        std::lock_guard lock(hook_mutex);
        // Coming back on the same port is not a move, so the hook must not be called again.
        EXPECT_EQ(moved.size(), 1u);
    }
    // The old name is never opened at all, neither before the search found the scale nor after the
    // later unplug.
    EXPECT_TRUE(factory->opens_of(port("ttyUSB0")).empty());
    EXPECT_TRUE(factory->opens_of(port("ttyUSB2")).empty());
}

// Checks that a silent candidate is not opened again at every attempt, and that leaving the list
// and returning gives it a new chance.
TEST_F(FollowingPorts, APortTriedInVainWaitsUntilItComesBack) {
    // Replaces the manager from SetUp before anything connects, with short timings so that many
    // attempts fit into the test.
    start({std::chrono::milliseconds(200), std::chrono::milliseconds(20), 8, 3});
    PluggableScale quiet(port("ttyUSB1"));
    const auto listed = testing::usb_port(port("ttyUSB1"), kVid, kPid);
    factory->set_ports({listed, testing::usb_port(port("ttyUSB5"), 0x1A86, 0x7523)});
    ASSERT_TRUE(manager->connect(adapter_config("a", port("ttyUSB0"))));

    // Four tries at the configured port mean that the search has had several chances to open the
    // quiet one again.
    ASSERT_TRUE(eventually([&] { return factory->opens_of(port("ttyUSB0")).size() >= 4; }));
    // Tried once while it stays listed; a port of another kind of adapter never.
    EXPECT_EQ(factory->opens_of(port("ttyUSB1")).size(), 1u);
    EXPECT_TRUE(factory->opens_of(port("ttyUSB5")).empty());

    // Gone from the list and back: worth another try, and now the scale answers there.
    factory->set_ports({});
    const auto after = factory->opens_of(port("ttyUSB0")).size();
    // An attempt may already be under way with the old list when the ports are cleared. Two more
    // opens make sure that at least one attempt has started with the empty list and seen the port
    // gone.
    ASSERT_TRUE(eventually([&] { return factory->opens_of(port("ttyUSB0")).size() >= after + 2; }));
    factory->set_ports({listed});
    testing::Chatter chatter({{&quiet, "S 1.000 g\r\n"}}, 20ms);
    EXPECT_TRUE(recorder->wait_status("a", ConnectionStatus::connected()));
    // One open from the first search and one after the return: the second has to be enough to find
    // the scale.
    EXPECT_EQ(factory->opens_of(port("ttyUSB1")).size(), 2u);
}

// Sets the ways of recognising a device against each other, so that each case shows which one
// wins.
TEST_F(Connections, PicksTheDeviceByItsSerialNumberThenPathThenIds) {
    PluggableScale one(port("pty1"));
    PluggableScale two(port("pty2"));
    // Both devices have the same vendor and product ids, so only the serial number or the path can
    // tell them apart; by ids alone, the first in the list is taken.
    const HidDeviceInfo first{"/hid/1", std::nullopt, std::nullopt, "SN1", 0x0922, 0x8003};
    const HidDeviceInfo second{"/hid/2", std::nullopt, std::string("Scale"), "SN2", 0x0922, 0x8003};
    // The second argument links each HID path to a pseudo-terminal, so the name recorded for an
    // open shows which device was chosen.
    factory->set_hid({first, second}, {{"/hid/1", one.port()}, {"/hid/2", two.port()}});
    // The configured ttyUSB0 is not listed. The serial number FT7 belongs to pty2, so the serial
    // case must end there and not at the adapter listed first.
    factory->set_ports({testing::usb_port(port("ttyACM3"), 0x0403, 0x6001, "FT9"),
                        testing::usb_port(port("pty2"), 0x0403, 0x6001, "FT7")});

    auto hid = [](std::string id, std::string path, std::uint16_t pid,
                  std::optional<std::string> serial) {
        ScaleConfig config;
        config.id = std::move(id);
        config.name = config.id;
        config.transport = HidTransportConfig{std::move(path), 0x0922, pid, std::move(serial)};
        config.protocol = "lab";
        return config;
    };
    auto by_serial_number = serial_config("usb", port("ttyUSB0"));
    std::get<SerialTransportConfig>(by_serial_number.transport).serial_no = "FT7";

    // One expectation per case: either a device that must be opened or a reason for finding none.
    struct Case {
        ScaleConfig config;
        std::optional<std::string> opened;  // the device the connection must have opened
        std::optional<std::string> reason;
    };
    // In the first case path and serial number disagree and the serial number wins, giving the
    // second device. Next the serial number is unknown, so the path decides. With both of no use
    // the ids match the first device, and with a product id nobody has, nothing is left to open.
    const Case cases[] = {
        {hid("serial-first", "/hid/1", 0x8003, "SN2"), two.port(), {}},
        {hid("path-next", "/hid/2", 0x8003, "SN-gone"), two.port(), {}},
        {hid("ids-last", "/hid/gone", 0x8003, std::nullopt), one.port(), {}},
        {hid("nothing", "/hid/gone", 0x8004, "SN-gone"),
         {},
         "[SCALE-101] port bulunamadı: HID 0922:8004"},
        {by_serial_number, two.port(), {}},
    };
    for (const auto& c : cases) {
        // The factory's record grows from case to case, so the count taken here is also the index
        // of the first open that belongs to this case.
        const auto opens_before = factory->opens().size();
        ASSERT_TRUE(manager->connect(c.config));
        if (c.reason) {
            EXPECT_TRUE(
                recorder->wait_status(c.config.id, ConnectionStatus::disconnected(c.reason)))
                << c.config.id;
        } else {
            ASSERT_TRUE(recorder->wait_state(c.config.id, State::Connected)) << c.config.id;
            auto opens = factory->opens();
            ASSERT_GT(opens.size(), opens_before);
            EXPECT_EQ(opens[opens_before].port, *c.opened) << c.config.id;
        }
        // Ends the connection before the next case, since several cases open the same
        // pseudo-terminal.
        manager->forget(c.config.id);
        ASSERT_TRUE(eventually([&] { return threads_named("scale-" + c.config.id) == 0; }, 1s));
    }
}

}  // namespace
}  // namespace vost::scale
