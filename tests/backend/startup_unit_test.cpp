// The start-up pieces that need no database: the readiness wait, cancelling a start, the verbose
// flag and the connection information the interface shows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "backend/named_process.hpp"
#include "backend/startup.hpp"
#include "lib.hpp"
#include "support/files.hpp"
#include "support/net.hpp"
#include "support/recording_frontend.hpp"
#include "support/scoped_env.hpp"

namespace vost {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::StartsWith;
using namespace std::chrono_literals;

using vost::testing::read_file;

// Each test gets its own temporary directory holding the log, a recording frontend, an app with a
// StartupState in it, and a wait aimed at a port that was free when picked. A test adjusts `wait`,
// calls wait_for_api_ready() itself, then compares three results: the state as JSON text, the
// events sent and the log's content.
class Readiness : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp() overwrites the six X in place, so the pattern has to be a writable string and
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "vost-ready-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        app.manage(std::make_shared<StartupState>());
        auto file = logging::AppendFile::open(dir / "api.log");
        // A fatal failure here makes GoogleTest skip the test body, so no test reaches `*log`
        // while the optional is empty.
        ASSERT_TRUE(file);
        log.emplace(std::move(*file));
    }
    // The log is still open at this point; POSIX lets an open file be unlinked, and the descriptor
    // goes with the fixture.
    void TearDown() override { fs::remove_all(dir); }

    std::string status() { return to_json(app.state<StartupState>()->get()).dump(); }
    std::string log_text() { return read_file(dir / "api.log"); }

    fs::path dir;
    std::shared_ptr<testing::RecordingFrontend> frontend =
        std::make_shared<testing::RecordingFrontend>();
    // Must stay declared after `frontend`: members are initialised in declaration order and this
    // initialiser uses it.
    platform::AppHandle app = platform::AppHandle::create(testing::test_app_config(), frontend);
    std::optional<logging::AppendFile> log;
    // Five attempts, 20 ms apart, with 300 ms for each connect: short enough for a test, and
    // changed per test where the numbers matter.
    ReadinessWait wait{static_cast<std::uint16_t>(testing::free_port()), 5, 20ms, 300ms};
};

TEST_F(Readiness, AnAnsweringPortReleasesTheInterfaceOnTheFirstAttempt) {
    // Listens before the wait begins, so the first attempt already succeeds and the log line can
    // name attempt 1.
    testing::NamedProcess api({"api", wait.port});
    wait_for_api_ready(app, &*log, wait);
    EXPECT_EQ(status(), R"({"status":"ready"})");
    frontend->drain();
    auto events = frontend->emitted();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "backend-ready");
    EXPECT_TRUE(events[0].payload.is_null());
    // Only the opening bracket and everything from the closing one on are compared; the text
    // between the brackets is left open.
    EXPECT_THAT(log_text(), StartsWith("["));
    EXPECT_THAT(log_text(), EndsWith("] [vost-desktop] API is accepting connections (attempt 1). "
                                     "Emitting backend-ready.\n"));
}

TEST_F(Readiness, ASilentPortStillReleasesTheInterfaceAfterTheLastAttempt) {
    wait.attempts = 3;
    auto t0 = std::chrono::steady_clock::now();
    wait_for_api_ready(app, &*log, wait);
    // Three attempts with 20 ms each make 60 ms, so there is a pause after the last attempt as
    // well; pausing only between attempts would give 40 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 60ms);
    EXPECT_EQ(status(), R"({"status":"ready"})");
    frontend->drain();
    EXPECT_EQ(frontend->emitted("backend-ready").size(), 1u);
    EXPECT_EQ(frontend->emitted().size(), 1u);
    // The log gives whole seconds, so a wait of 3 x 20 ms reads as 0 s.
    EXPECT_THAT(log_text(), EndsWith("] [vost-desktop] WARNING: API did not become ready within 0 "
                                     "s. Emitting backend-ready anyway.\n"));
    // The defaults add up to 120 x 500 ms, a minute of pauses before the interface is released
    // anyway.
    EXPECT_EQ(ReadinessWait{}.attempts, 120);
    EXPECT_EQ(ReadinessWait{}.interval, 500ms);
    EXPECT_EQ(ReadinessWait{}.connect_timeout, 300ms);
}

TEST_F(Readiness, ACancelledWaitEndsAtOnceAndSendsNothing) {
    // With a minute of pauses ahead, the wait cannot run out by itself during this test, so only
    // the cancel can end it.
    wait.attempts = 120;
    wait.interval = 500ms;
    StartupRun run;
    std::thread waiter([&] {
        wait_for_api_ready(app, &*log, wait, &run);
        // cancel_and_wait() waits for this call, so it comes after the wait has returned and no
        // longer touches the app or the log.
        run.finish();
    });
    // Lands inside the first 500 ms pause. About 400 ms of it are left when the cancel comes,
    // which is why the limit below is 400 ms: a pause slept to its end would miss it.
    std::this_thread::sleep_for(100ms);
    auto t0 = std::chrono::steady_clock::now();
    run.cancel_and_wait();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 400ms);
    waiter.join();
    EXPECT_TRUE(run.finished());
    frontend->drain();
    // Cancelling is neither success nor error: the state stays as it was before the wait.
    EXPECT_EQ(status(), R"({"status":"pending"})");
    EXPECT_TRUE(frontend->emitted().empty());
    EXPECT_EQ(log_text(), "");
    run.cancel_and_wait();  // again, after the end: returns at once
}

// The cancel comes about 20 ms into a 200 ms step. `step_done` can only be true right afterwards
// if cancel_and_wait() stayed until finish().
TEST(StartupRunTest, CancelWaitsForTheThreadToFinishItsStep) {
    StartupRun run;
    std::atomic<bool> step_done{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(200ms);  // a step that cannot be interrupted
        step_done = true;
        // The request is visible to the worker before it finishes, so a real step can check it and
        // leave early.
        EXPECT_TRUE(run.cancelled());
        run.finish();
    });
    std::this_thread::sleep_for(20ms);
    run.cancel_and_wait();
    EXPECT_TRUE(step_done);
    worker.join();
    // On a cancelled run sleep_for() gives false, which tells a loop to stop instead of going on.
    EXPECT_FALSE(run.sleep_for(1s));
}

// A dead service is reported, started again and "ready" follows only once it is back; one that
// cannot come back leaves the error; nothing is started while the run is held.
TEST(Supervision, RestartsADeadServiceWithinItsLimit) {
    struct Case {
        const char* what;
        // Starts up to this number fail: with 2, the first and second fail and the third succeeds.
        // 99 lies beyond the limit, so no start succeeds.
        int failures_before_start;  // of the restart
        bool held;
        std::vector<std::string> events;
        std::string status;
        // Counts calls of the restart function, failed ones included.
        int starts;
    };
    // The 3 is the number of starts tried before giving up, hence "boom 3" in the final message.
    const SupervisionPolicy policy{5ms, 3, 5ms};
    const std::vector<Case> cases = {
        {"back at once", 0, false, {"startup-error", "backend-ready"}, R"({"status":"ready"})", 1},
        {"back at the last attempt",
         2,
         false,
         {"startup-error", "backend-ready"},
         R"({"status":"ready"})",
         3},
        {"never back",
         99,
         false,
         {"startup-error", "startup-error"},
         R"({"status":"error","stage":"sidecar","message":"The service stopped and could not be )"
         R"(started again: boom 3"})",
         3},
        {"held", 0, true, {}, R"({"status":"ready"})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto frontend = std::make_shared<testing::RecordingFrontend>();
        auto app = platform::AppHandle::create(testing::test_app_config(), frontend);
        app.manage(std::make_shared<StartupState>());
        // Supervision begins from a finished start, so the held case can show that "ready" is left
        // alone.
        app.state<StartupState>()->set(StartupReady{});
        // Starting out false makes the sidecar look dead at the first check. Both variables are
        // atomic because the supervisor thread writes them while this one polls.
        std::atomic<bool> up{false};
        std::atomic<int> starts{0};
        std::vector<WatchedService> services{
            {"postgresql", "The cluster", [] { return true; },
             [] {
                 // The cluster is alive throughout, so its restart must not be called; if it were,
                 // "never" would replace the expected messages.
                 return std::expected<void, std::string>(std::unexpected(std::string("never")));
             }},
            {"sidecar", "The service", [&] { return up.load(); },
             [&]() -> std::expected<void, std::string> {
                 // Counted before the outcome is decided, so the numbers in the messages begin at
                 // 1.
                 int n = ++starts;
                 if (n <= c.failures_before_start)
                     return std::unexpected(fmt::format("boom {}", n));
                 up = true;
                 return {};
             }}};
        StartupRun run;
        if (c.held) {
            run.finish();  // nothing to wait for in hold()
            // Held before the supervisor thread exists, so no restart can slip in first.
            run.hold();
        }
        std::thread supervisor([&] {
            supervise(app, run, services, policy, nullptr);
            run.finish();
        });
        // Ends once the service is back or given up; a held one is left a while.
        for (int i = 0; i < 400 && !up && starts < 3; ++i)
            std::this_thread::sleep_for(5ms);
        // `up` and `starts` change inside the restart call, before its result can be reported. The
        // extra time lets the last event go out, and would let a start beyond the limit show
        // itself.
        std::this_thread::sleep_for(50ms);
        run.cancel_and_wait();
        // Joined before the checks, and before the locals that the lambdas hold by reference go
        // out of scope.
        supervisor.join();

        frontend->drain();
        std::vector<std::string> events;
        for (const auto& e : frontend->emitted())
            events.push_back(e.event);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(to_json(app.state<StartupState>()->get()).dump(), c.status);
        EXPECT_EQ(starts, c.starts);
        // The held case sends no events, and front() on an empty list is undefined.
        if (!c.events.empty()) {
            auto first = frontend->emitted("startup-error").front().payload;
            EXPECT_EQ(first.dump(),
                      R"({"status":"error","stage":"sidecar","message":"The service stopped; )"
                      R"(starting it again."})");
        }
    }
}

TEST(VerboseFlag, IsTheExactArgumentAnywhereInTheList) {
    // The refused arguments each differ in one way: letter case, an attached value, a leading
    // blank, the short form. The second entry shows that the first position counts too.
    const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
        {{"vost-desktop", "--verbose"}, true},
        {{"--verbose"}, true},
        {{"vost-desktop", "--automation", "--verbose", "x"}, true},
        {{"vost-desktop", "--VERBOSE"}, false},
        {{"vost-desktop", "--verbose=1"}, false},
        {{"vost-desktop", " --verbose"}, false},
        {{"vost-desktop", "-v"}, false},
        {{}, false},
    };
    for (const auto& [args, expected] : cases)
        EXPECT_EQ(has_verbose_flag(args), expected) << ::testing::PrintToString(args);
    auto own = command_line();
    ASSERT_FALSE(own.empty());
    // Only the end is compared, as the directory depends on how the tests are launched.
    EXPECT_THAT(own.front(), EndsWith("backend_unit_tests"));
}

TEST(DbConnectionInfo, GivesTheFixedAddressAndTheFilesThroughTheCommand) {
    std::string pattern = (fs::temp_directory_path() / "vost-dbinfo-XXXXXX").string();
    fs::path base = ::mkdtemp(pattern.data());
    // Has to be set before the command runs: the expected paths all lie under this base.
    testing::ScopedEnv data_home("XDG_DATA_HOME", base.string());
    // A db.conf with other values is not read.
    const fs::path app_dir = base / testing::test_app_config().identifier;
    fs::create_directories(app_dir);
    std::ofstream(app_dir / "db.conf") << "user=other\nport=5432\nname=elsewhere\npassword=x\n";

    auto frontend = std::make_shared<testing::RecordingFrontend>();
    auto app = platform::AppHandle::create(testing::test_app_config(), frontend);
    std::promise<std::pair<bool, platform::Json>> answer;
    platform::Invocation invocation{"get_db_connection_info", platform::Json::object(), app,
                                    platform::Responder([&](bool ok, platform::Json value) {
                                        answer.set_value({ok, value});
                                    })};
    // Asserted before waiting on the future: a command nobody handles would leave the promise
    // unset and get() would block forever.
    ASSERT_TRUE(invoke_handler(invocation));
    auto [ok, value] = answer.get_future().get();
    ASSERT_TRUE(ok) << value.dump();
    const std::string logs = (app_dir / "logs").string();
    // Comparing the whole text also fails on an additional key, so the password written above
    // cannot appear unnoticed.
    EXPECT_EQ(value.dump(), platform::Json({{"host", "127.0.0.1"},
                                            {"port", 8893},
                                            {"user", "vost"},
                                            {"database", "vost"},
                                            {"config_file", (app_dir / "db.conf").string()},
                                            {"data_dir", (app_dir / "pgdata").string()},
                                            {"api_log", logs + "/api.log"},
                                            {"postgres_log", logs + "/postgres.log"}})
                                .dump());
    // The test created only the folder above, so the logs folder comes from the command itself.
    EXPECT_TRUE(fs::is_directory(logs));

    // Logs that cannot be had are empty texts, the rest stands.
    fs::remove_all(app_dir / "logs");
    // A regular file under that name keeps the folder from being created.
    std::ofstream(app_dir / "logs") << "a file where the folder should be";
    auto info = db_connection_info(app);
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["api_log"], "");
    EXPECT_EQ((*info)["postgres_log"], "");
    EXPECT_EQ((*info)["data_dir"], (app_dir / "pgdata").string());
    fs::remove_all(base);
}

}  // namespace
}  // namespace vost
