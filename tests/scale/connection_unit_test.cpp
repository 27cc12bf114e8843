/*
 * Checks the scale connection's small parts (status text, diagnostics, the window event sink) and
 * then the reader loop, without a port or a second thread in this code. For the reader, a test
 * writes a list of steps, ReaderRun queues commands and calls run_reader on the test's own thread,
 * and ScriptedTransport hands out one step per read. When the steps run out, the transport raises
 * the stop signal that the reader shares, so the call returns and results can be read from the
 * sink, the diagnostics and the recorded writes. Expected poll times are therefore read counts,
 * not durations.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "connection_support.hpp"
#include "scale/connection/diagnostics.hpp"
#include "scale/connection/events.hpp"
#include "scale/connection/reader.hpp"
#include "scale/connection/status.hpp"
#include "support/recording_frontend.hpp"

namespace vost::scale {
namespace {

using Json = nlohmann::ordered_json;
using testing::LogCapture;
using testing::RecordingSink;

// Copies the characters as they are; no terminating zero is added, so "T\r\n" gives exactly three
// bytes.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// The JSON goes to the windows and the debug text to the log, so both spellings are pinned
// exactly. A missing reason leaves the key out of the JSON but shows as None in the debug text.
// Quotes, backslashes and newlines are escaped in both, while Turkish letters pass through
// unescaped.
TEST(ConnectionStatus, JsonDebugTextAndEquality) {
    struct Case {
        ConnectionStatus status;
        std::string json;
        std::string debug;
    };
    const Case cases[] = {
        {ConnectionStatus::connecting(), R"({"status":"connecting"})", "Connecting"},
        {ConnectionStatus::connected(), R"({"status":"connected"})", "Connected"},
        {ConnectionStatus::disconnected(), R"({"status":"disconnected"})",
         "Disconnected { reason: None }"},
        {ConnectionStatus::disconnected("[SCALE-101] port bulunamadı: /dev/ttyUSB0"),
         R"({"status":"disconnected","reason":"[SCALE-101] port bulunamadı: /dev/ttyUSB0"})",
         R"(Disconnected { reason: Some("[SCALE-101] port bulunamadı: /dev/ttyUSB0") })"},
        {ConnectionStatus::disconnected("a \"b\" \\ c\n"),
         R"({"status":"disconnected","reason":"a \"b\" \\ c\n"})",
         R"(Disconnected { reason: Some("a \"b\" \\ c\n") })"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Json(c.status).dump(), c.json);
        EXPECT_EQ(c.status.debug_text(), c.debug);
    }
    EXPECT_EQ(ConnectionStatus::disconnected("x"), ConnectionStatus::disconnected("x"));
    EXPECT_NE(ConnectionStatus::disconnected("x"), ConnectionStatus::disconnected("y"));
    // An empty reason is still a reason: it must not compare equal to having none.
    EXPECT_NE(ConnectionStatus::disconnected(""), ConnectionStatus::disconnected());
    EXPECT_NE(ConnectionStatus::connected(), ConnectionStatus::connecting());
}

// The ASCII form keeps 0x20 to 0x7E as they are, and gives carriage return and line feed their
// short escapes. Other bytes, tab included, become \x with two uppercase digits. It works byte by
// byte, so the two UTF-8 bytes C3 A7 show as two escapes rather than one letter.
TEST(Diagnostics, HexAndAsciiRendering) {
    const std::tuple<std::vector<std::uint8_t>, std::string, std::string> cases[] = {
        {{0x02, 0x2B, 0x30}, "02 2B 30", "\\x02+0"},
        {{0x0D, 0x0A}, "0D 0A", "\\r\\n"},
        {{0x7F, 0x20, 0x7E}, "7F 20 7E", "\\x7F ~"},
        {{0xC3, 0xA7, 0x09, 0x00}, "C3 A7 09 00", "\\xC3\\xA7\\x09\\x00"},
        {{}, "", ""},
    };
    for (const auto& [data, hex, ascii] : cases) {
        EXPECT_EQ(hex_dump(data), hex);
        EXPECT_EQ(ascii_dump(data), ascii);
    }
}

// The entry stamped "t0" counts as number 1 and the loop adds 2 to 600, making 600 records. The
// oldest 100 must be gone, leaving 101 to 600 in order, oldest first.
TEST(Diagnostics, RingKeepsTheLast500) {
    DiagnosticsRing ring;
    auto first = ring.record(Direction::Tx, bytes_of("T\r\n"), "/dev/x @ 9600 8N1", "t0");
    EXPECT_EQ(first,
              (DiagnosticEntry{"t0", Direction::Tx, "54 0D 0A", "T\\r\\n", "/dev/x @ 9600 8N1"}));
    EXPECT_EQ(Json(first).dump(),
              R"({"at":"t0","direction":"tx","hex":"54 0D 0A","ascii":"T\\r\\n",)"
              R"("port":"/dev/x @ 9600 8N1"})");
    for (int i = 2; i <= 600; ++i)
        ring.record(Direction::Rx, bytes_of(std::to_string(i)), "p", std::to_string(i));
    auto entries = ring.snapshot();
    ASSERT_EQ(entries.size(), 500u);
    EXPECT_EQ(entries.front().at, "101");
    EXPECT_EQ(entries.back().at, "600");
    for (std::size_t i = 0; i < entries.size(); ++i)
        ASSERT_EQ(entries[i].at, std::to_string(101 + i));
}

// Payload shapes differ by event: a weight is nested under its own key, status and diagnostic
// fields sit beside scaleId, and discovery carries no scaleId because no scale is configured for
// it yet. The value 12345 with 3 decimals is 12.345 g, hence 12345000 micrograms.
TEST(AppEventSink, SendsTheFourEventsWithTheirPayloads) {
    auto frontend = std::make_shared<vost::testing::RecordingFrontend>();
    auto app = platform::AppHandle::create(vost::testing::test_app_config(), frontend);
    AppEventSink sink(app);
    LogCapture log;

    sink.weight("tezgah", Weight::from_decimal(12345, 3, WeightUnit::Gram, true, WeightStatus::Ok,
                                               "ST,GS,+12.345 g", "2026-03-01T09:15:02.25Z"));
    sink.connection("tezgah", ConnectionStatus::connected());
    sink.connection("tezgah", ConnectionStatus::disconnected());
    sink.connection("tezgah", ConnectionStatus::disconnected("[SCALE-101] port bulunamadı: /x"));
    sink.diagnostic("tezgah", DiagnosticEntry{"t", Direction::Rx, "31", "1", "/x @ 9600 8N1"});
    sink.discovery(DiscoveryProgress{"/dev/ttyUSB0", 19200, DiscoveryPhase::Probe});
    frontend->drain();

    // Compared by index, so the order of sending is checked as well as the content; dump() also
    // makes the key order count.
    const std::pair<std::string, std::string> expected[] = {
        {"scale-weight",
         R"({"scaleId":"tezgah","weight":{"micrograms":12345000,"decimals":3,"unit":"g",)"
         R"("stable":true,"status":"ok","raw":"ST,GS,+12.345 g","at":"2026-03-01T09:15:02.25Z"}})"},
        {"scale-connection", R"({"scaleId":"tezgah","status":"connected"})"},
        {"scale-connection", R"({"scaleId":"tezgah","status":"disconnected"})"},
        {"scale-connection",
         R"({"scaleId":"tezgah","status":"disconnected","reason":"[SCALE-101] port bulunamadı: /x"})"},
        {"scale-diagnostic",
         R"({"scaleId":"tezgah","at":"t","direction":"rx","hex":"31","ascii":"1","port":"/x @ 9600 8N1"})"},
        {"scale-discovery", R"({"port":"/dev/ttyUSB0","baudRate":19200,"phase":"probe"})"},
    };
    auto emitted = frontend->emitted();
    // Has to be an ASSERT: the loop below indexes expected by the emitted count and would run past
    // its end if more events came out.
    ASSERT_EQ(emitted.size(), std::size(expected));
    for (std::size_t i = 0; i < emitted.size(); ++i) {
        EXPECT_EQ(emitted[i].event, expected[i].first);
        EXPECT_EQ(emitted[i].payload.dump(), expected[i].second);
    }
    EXPECT_TRUE(log.contains("scale.connection info tezgah: Connected"));
    EXPECT_TRUE(log.contains("scale.connection info tezgah: Disconnected { reason: None }"));
}

// A window side that cannot take events.
class RefusingFrontend final : public platform::Frontend {
  public:
    // The message comes back at the end of the log lines the next test looks for, which shows that
    // the exception's text is kept.
    void post(std::function<void()>) override { throw std::runtime_error("loop gone"); }
    void emit_to_windows(const std::string&, const std::string&) override {}
    void quit_loop() override {}
    void focus_main_window() override {}
};

// Neither call may let the exception out, since that would end the test here. The second call also
// shows that one failed send does not stop the next from being tried.
TEST(AppEventSink, AFailedSendIsOnlyLogged) {
    auto app = platform::AppHandle::create(vost::testing::test_app_config(),
                                           std::make_shared<RefusingFrontend>());
    AppEventSink sink(app);
    LogCapture log;
    sink.weight("a", Weight{});
    sink.connection("a", ConnectionStatus::connecting());
    EXPECT_TRUE(log.contains("scale.events debug scale-weight yayınlanamadı: loop gone"));
    EXPECT_TRUE(log.contains("scale.events debug scale-connection yayınlanamadı: loop gone"));
}

// A transport that plays a script, one step per read, and stops the reader at its end. It
// drives the counting rules of the reader exactly, which the timing of a real line cannot.
class ScriptedTransport final : public ScaleTransport {
  public:
    // A read that times out with no bytes. It is a type of its own so that a script tells silence
    // apart from text and from an error.
    struct Silence {};
    using Step = std::variant<std::string, Silence, TransportError>;

    // Keeps a reference to the stop signal, which must therefore outlive the transport.
    ScriptedTransport(std::vector<Step> steps, StopSignal& stop)
        : steps_(std::move(steps)), stop_(stop) {}

    // Ignores the timeout and returns at once, so long silences cost no time. A text step arrives
    // whole in one read, which lets a script choose exactly where a line is split between reads.
    std::expected<std::size_t, TransportError> read(std::span<std::uint8_t> buffer,
                                                    std::chrono::milliseconds) override {
        // Counted before the step is chosen, so errors and the final stopping read count too.
        ++reads_;
        // Past the end the read looks like one more silence, but with stop requested. The reader
        // then ends in the normal way, with no reason, instead of through an error.
        if (next_ >= steps_.size()) {
            stop_.request();
            return 0;
        }
        const auto& step = steps_[next_++];
        if (const auto* error = std::get_if<TransportError>(&step))
            return std::unexpected(*error);
        if (const auto* text = std::get_if<std::string>(&step)) {
            std::copy(text->begin(), text->end(), buffer.begin());
            return text->size();
        }
        return 0;
    }
    // A refused write leaves no trace in writes. An accepted one is stamped with the number of
    // reads so far: 0 means before the first read, 8 means between the eighth and the ninth.
    std::expected<void, TransportError> write(std::span<const std::uint8_t> bytes) override {
        if (fail_writes)
            return std::unexpected(TransportError::io("write refused"));
        writes.push_back({reads_, std::string(bytes.begin(), bytes.end())});
        return {};
    }
    std::string describe() const override { return "script @ 9600 8N1"; }

    bool fail_writes = false;
    std::vector<std::pair<std::size_t, std::string>> writes;  // (reads done before, bytes)

  private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::size_t reads_ = 0;
    StopSignal& stop_;
};

using Step = ScriptedTransport::Step;
const Step kQuiet = ScriptedTransport::Silence{};

std::vector<Step> quiet(std::size_t n) {
    return std::vector<Step>(n, kQuiet);
}
// Lets a script read as a sequence, such as eight silences, a reply, six silences. The left side
// is taken by value, so the pieces joined are not changed.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One reader run with its inputs and what came out of it. Tests fill it by position, so protocol
// and stability must stay the first two members. Use a fresh object for each run: the sink and the
// diagnostics would keep adding to the earlier results, while writes is replaced.
struct ReaderRun {
    std::shared_ptr<const ScaleProtocol> protocol;
    StabilityConfig stability{5, 2000};
    std::vector<ScaleCommand> commands;
    bool streaming = false;
    bool fail_writes = false;

    RecordingSink sink;
    ConnectionDiagnostics diagnostics;
    std::vector<std::pair<std::size_t, std::string>> writes;

    // Returns what run_reader returns: nothing after a stop, or the reason text after a read
    // error. With stop_first the signal is already set when the reader starts.
    std::optional<std::string> run(std::vector<Step> steps, bool stop_first = false) {
        StopSignal stop;
        CommandChannel channel;
        // Queued before the reader starts, so the commands are already waiting on its first pass.
        for (auto c : commands)
            channel.send(c);
        // Declared after stop, which it refers to, and so destroyed before it.
        ScriptedTransport transport(std::move(steps), stop);
        transport.fail_writes = fail_writes;
        diagnostics.streaming = streaming;
        if (stop_first)
            stop.request();
        const std::string id = "s1";
        auto result = run_reader(ReaderContext{id, transport, *protocol, stability, ReaderTimings{},
                                               channel, stop, diagnostics, sink});
        // Copied out because the transport ends with this function.
        writes = transport.writes;
        return result;
    }
    // Picks out writes equal to the lab protocol's probe bytes, so tares are left out. It finds
    // nothing for a protocol with other poll bytes.
    std::vector<std::size_t> poll_times() const {
        std::vector<std::size_t> out;
        for (const auto& [reads, data] : writes)
            if (data == "P\r\n")
                out.push_back(reads);
        return out;
    }
};

// The wait before a poll depends on how the last reading came. Unasked readings call for eight
// empty reads in a row, while a scale that has just been polled gets the next poll after three.
TEST(Reader, PollsASilentScaleOnSchedule) {
    const auto lab = testing::defined(testing::kLabDefinition);
    struct Case {
        std::string what;
        std::vector<Step> steps;
        std::vector<std::size_t> polls;  // the empty read after which each poll went out
    };
    // Text reads take a number too. In the second case the reply is read 9, so three empty reads
    // end at 12 and three more at 15. In the third the extra reading restores the long wait: reads
    // 10 to 17 are the eight empty ones. Junk as read 9 neither counts as silence nor resets the
    // wait, so the next poll is again at 12.
    const Case cases[] = {
        {"silent: after 8 empty reads, then every third", quiet(20), {8, 11, 14, 17, 20}},
        {"a reply to a poll: three more empty reads",
         quiet(8) + std::vector<Step>{"S 1.0 g\r\n"} + quiet(6),
         {8, 12, 15}},
        {"two readings in the reply: the second counts as streaming",
         quiet(8) + std::vector<Step>{"S 1.0 g\r\nS 1.0 g\r\n"} + quiet(9),
         {8, 17}},
        {"a line that is no reading changes nothing",
         quiet(8) + std::vector<Step>{"junk\r\n"} + quiet(3),
         {8, 12}},
        {"a streaming scale is never polled",
         [] {
             std::vector<Step> s;
             // Every fifth read is empty, eight in total but never two in a row. A reader that
             // added up silences without resetting on a reading would poll after the last one.
             for (int i = 0; i < 40; ++i)
                 s.push_back(i % 5 == 4 ? kQuiet : Step{"S 1.0 g\r\n"});
             return s;
         }(),
         {}},
    };
    for (const auto& c : cases) {
        ReaderRun run{lab};
        EXPECT_EQ(run.run(c.steps), std::nullopt) << c.what;
        EXPECT_EQ(run.poll_times(), c.polls) << c.what;
    }

    // Without poll bytes nothing is ever written.
    ReaderRun generic{std::make_shared<GenericAscii>()};
    // Thirty empty reads are well past the eight that would bring a first poll from the lab
    // protocol.
    generic.run(quiet(30));
    EXPECT_TRUE(generic.writes.empty());
}

// The order of authority is the protocol's own verdict, then the detector once its window is full,
// and silence before the reading only while the detector cannot judge.
TEST(Reader, StabilityPrecedence) {
    const auto lab = testing::defined(testing::kLabDefinition);
    const auto plain = testing::defined(testing::kPlainDefinition);
    struct Case {
        std::string what;
        std::shared_ptr<const ScaleProtocol> protocol;
        StabilityConfig stability;
        std::vector<Step> steps;
        std::vector<bool> stable;
    };
    // In the first case 1.000 to 1.002 g spans 2000 micrograms and passes. With 1.010 g the last
    // three readings span 9000, then 8000, so both are unstable although the final two are equal.
    // In the second case 3.000 g follows at once: the first reading ended the silence, and two
    // readings do not fill a window of five.
    const Case cases[] = {
        {"the detector decides once its window is full",
         plain,
         {3, 2000},
         {"1.000 g\r\n", "1.001 g\r\n", "1.002 g\r\n", "1.010 g\r\n", "1.010 g\r\n"},
         {false, false, true, false, false}},
        {"15 empty reads settle a reading the detector cannot judge yet",
         plain,
         {5, 2000},
         quiet(15) + std::vector<Step>{"2.000 g\r\n", "3.000 g\r\n"},
         {true, false}},
        {"14 empty reads are not enough",
         plain,
         {5, 2000},
         quiet(14) + std::vector<Step>{"2.000 g\r\n"},
         {false}},
        {"the protocol's own verdict wins over silence",
         lab,
         {5, 2000},
         quiet(20) + std::vector<Step>{"U 2.000 g\r\n", "S 2.000 g\r\n"},
         {false, true}},
        {"and over the detector",
         lab,
         {1, 2000},
         {"U 1.000 g\r\n", "U 1.000 g\r\n"},
         {false, false}},
    };
    for (const auto& c : cases) {
        ReaderRun run{c.protocol, c.stability};
        run.run(c.steps);
        std::vector<bool> stable;
        for (const auto& w : run.sink.weights("s1"))
            stable.push_back(w.stable);
        EXPECT_EQ(stable, c.stable) << c.what;
    }
}

// Lines are put together across reads, and raw holds the line without its ending.
TEST(Reader, WeightsCarryTheFrameAndItsTime) {
    ReaderRun run{testing::defined(testing::kLabDefinition)};
    // The first read holds one whole line and the start of the next, "U 1". The second completes
    // it to "U 13.5 g", and the line feed arriving alone must not produce a third weight.
    run.run({"S  12.50 g\r\nU 1", "3.5 g\r", "\n"});
    auto weights = run.sink.weights("s1");
    ASSERT_EQ(weights.size(), 2u);
    EXPECT_EQ(weights[0].micrograms, 12'500'000);
    EXPECT_EQ(weights[0].raw, "S  12.50 g");
    EXPECT_TRUE(weights[0].stable);
    EXPECT_EQ(weights[1].micrograms, 13'500'000);
    EXPECT_FALSE(weights[1].stable);
    EXPECT_FALSE(weights[0].at.empty());
}

// Each block has its own run, but they share one log capture, which is why the log is created
// outside them.
TEST(Reader, CommandsGoFirstAndTrafficIsRecorded) {
    LogCapture log;
    {
        ReaderRun run{testing::defined(testing::kLabDefinition)};
        run.commands = {ScaleCommand::Tare, ScaleCommand::Tare};
        run.streaming = true;
        run.run({"S 1.0 g\r\n", kQuiet});
        // Both tares before the first read.
        EXPECT_EQ(run.writes,
                  (std::vector<std::pair<std::size_t, std::string>>{{0, "T\r\n"}, {0, "T\r\n"}}));
        auto entries = run.diagnostics.snapshot();
        ASSERT_EQ(entries.size(), 3u);  // the empty read is not recorded
        EXPECT_EQ(entries[0].direction, Direction::Tx);
        EXPECT_EQ(entries[0].ascii, "T\\r\\n");
        EXPECT_EQ(entries[2].direction, Direction::Rx);
        EXPECT_EQ(entries[2].hex, "53 20 31 2E 30 20 67 0D 0A");
        EXPECT_EQ(entries[2].port, "script @ 9600 8N1");
        // With streaming on, an entry goes both to the ring and to the sink, with the same
        // content.
        auto streamed = run.sink.events("diagnostic", "s1");
        ASSERT_EQ(streamed.size(), 3u);
        EXPECT_EQ(*streamed[2].entry, entries[2]);
    }
    {
        // Streaming off: the ring fills, no events.
        ReaderRun run{testing::defined(testing::kLabDefinition)};
        // The reading came unasked, so it takes all eight empty reads to bring the poll that makes
        // the second entry.
        run.run(std::vector<Step>{"S 1.0 g\r\n"} + quiet(8));
        EXPECT_EQ(run.diagnostics.snapshot().size(), 2u);  // the reading and the poll
        EXPECT_TRUE(run.sink.events("diagnostic").empty());
    }
    {
        // A protocol without tare bytes drops the command.
        ReaderRun run{std::make_shared<GenericAscii>()};
        run.commands = {ScaleCommand::Tare};
        run.run(quiet(2));
        EXPECT_TRUE(run.writes.empty());
        EXPECT_TRUE(run.diagnostics.snapshot().empty());
    }
    {
        // Failed writes are logged, not recorded, and the reader goes on.
        ReaderRun run{testing::defined(testing::kLabDefinition)};
        run.commands = {ScaleCommand::Tare};
        run.fail_writes = true;
        // The tare fails before the first read and the poll after the eighth. The reading on read
        // 10 must still come through, and it is the single entry in the ring.
        run.run(quiet(9) + std::vector<Step>{"S 2.0 g\r\n"});
        EXPECT_EQ(run.sink.weights("s1").size(), 1u);
        EXPECT_EQ(run.diagnostics.snapshot().size(), 1u);
        // The two failures log at different levels: a lost command is a warning, a lost poll only
        // debug.
        EXPECT_TRUE(log.contains(
            "scale.reader warn s1: komut yazılamadı: okuma/yazma hatası: write refused"));
        EXPECT_TRUE(log.contains(
            "scale.reader debug s1: sorgu yazılamadı: okuma/yazma hatası: write refused"));
    }
}

// A disconnect gives its bare text as the reason, an I/O error gets a prefix, and a stop gives
// none. A reading before the error does not change the reason.
TEST(Reader, EndsOnStopOrReadError) {
    const auto lab = testing::defined(testing::kLabDefinition);
    const std::pair<std::vector<Step>, std::optional<std::string>> cases[] = {
        {{"S 1.0 g\r\n", TransportError::disconnected("Input/output error")}, "Input/output error"},
        {{TransportError::io("bad")}, "okuma/yazma hatası: bad"},
        {quiet(3), std::nullopt},
    };
    for (const auto& [steps, reason] : cases) {
        ReaderRun run{lab};
        EXPECT_EQ(run.run(steps), reason);
    }
    // A stop before the start reads nothing.
    ReaderRun stopped{lab};
    // The queued tare and the error step are both bait: a write or a returned reason would show
    // that the reader acted before looking at the stop signal.
    stopped.commands = {ScaleCommand::Tare};
    EXPECT_EQ(stopped.run({TransportError::io("never read")}, true), std::nullopt);
    EXPECT_TRUE(stopped.writes.empty());
}

}  // namespace
}  // namespace vost::scale
