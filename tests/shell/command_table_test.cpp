/*
 * Drives the command table through the real dispatcher and checks names, modes, argument errors
 * and some answers. kCommands holds the contract as data: name, mode and, for each argument, a
 * good and a bad value; the table tests loop over it and spoil one argument per call. The fixture
 * builds an application on a recording frontend and gives it managed states, and invoke turns the
 * answer that arrives through a responder into a plain value. A command added to the table needs
 * an entry here too, or the name and count checks fail.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>

#include "backend/startup.hpp"
#include "lib.hpp"
#include "scale/service/service.hpp"
#include "scale/transport/serial.hpp"
#include "shell/deep_link.hpp"
#include "support/recording_frontend.hpp"

using vost::platform::AppHandle;
using vost::platform::Invocation;
using vost::platform::Json;
using vost::platform::Responder;
using vost::testing::RecordingFrontend;

namespace {

// What the responder was called with: ok tells success from rejection, and value holds the result
// or, on rejection, the error text.
struct Answer {
    bool ok;
    Json value;
};

class CommandTableTest : public ::testing::Test {
  protected:
    std::shared_ptr<RecordingFrontend> frontend = std::make_shared<RecordingFrontend>();
    // Built from frontend, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    AppHandle app = AppHandle::create(vost::testing::test_app_config(), frontend);

    // The process id keeps test programs that run at the same time apart. Tests within one process
    // get the same path, which is why TearDown removes the directory.
    std::filesystem::path scale_dir =
        std::filesystem::temp_directory_path() / ("vost-table-" + std::to_string(::getpid()));

    void SetUp() override {
        // A command whose state is not managed is rejected before its body runs, so a state needed
        // by the tests below has to be registered here.
        app.manage(std::make_shared<vost::StartupState>());
        app.manage(std::make_shared<vost::PendingResetToken>());
        app.manage(
            vost::scale::ScaleService::open(scale_dir,
                                            std::make_shared<vost::scale::ProtocolRegistry>(
                                                vost::scale::ProtocolRegistry::builtin()),
                                            std::make_shared<vost::scale::SystemTransportFactory>(),
                                            std::make_shared<vost::scale::AppEventSink>(app)));
    }
    void TearDown() override {
        // The service's event sink holds the application: let go of both.
        app.core()->state.clear();
        // Comes after the state is cleared, so the application has let go of the service before
        // its directory disappears.
        std::filesystem::remove_all(scale_dir);
    }

    // Invokes through the real dispatcher; nullopt when the name is not a command.
    std::optional<Answer> invoke(const std::string& command, Json args) {
        // Shared with the responder, because a slow command may answer after this function has
        // given up waiting. The late answer then still finds a live promise.
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        Invocation invocation{command, std::move(args), app,
                              Responder([promise](bool ok, Json value) {
                                  promise->set_value({ok, std::move(value)});
                              })};
        if (!vost::invoke_handler(invocation))
            return std::nullopt;
        // The wait is bounded because a command may answer from another thread or not at all. A
        // silent one yields a failed Answer after ten seconds instead of hanging the test run; a
        // quick one is ready at once.
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            return Answer{false, "timed out"};
        return future.get();
    }
};

// bad has to break the type or range rule of key. good only has to pass the argument check, so
// that a rejection can be blamed on the one argument under test.
struct ArgCase {
    const char* key;
    Json good;
    Json bad;
};

using Mode = vost::platform::CommandMode;
constexpr auto Sync = Mode::Sync;
constexpr auto Async = Mode::Async;
constexpr auto Blocking = Mode::Blocking;

// One row of the contract. With args left empty, the two argument loops skip the command, and the
// table tests check just its name and mode.
struct CommandCase {
    const char* name;
    // Sync: quick work on the main thread; Async: the task pool; Blocking: anything that may wait
    // on a device, the network, the user or a child process.
    Mode mode;
    std::vector<ArgCase> args;
};

// A printer configuration the printing commands accept.
const Json kPrinterConfig = {{"id", "p1"},
                             {"name", "Kasa"},
                             {"connection", {{"type", "tcp"}, {"ip", "127.0.0.1"}, {"port", 9}}},
                             {"paperPreset", "80mm"},
                             {"dotWidth", 576},
                             {"autoCut", true},
                             {"isDefault", false},
                             {"createdAt", "2025-03-07T14:05:00Z"}};

// Every command of the table with a well-typed and a mistyped value for each argument.
const std::vector<CommandCase> kCommands = {
    {"quit_app", Sync, {}},
    {"get_log_dir", Sync, {}},
    {"get_startup_state", Sync, {}},
    {"get_db_connection_info", Sync, {}},
    {"take_pending_reset_token", Sync, {}},
    {"check_for_app_update", Blocking, {}},
    {"install_app_update", Blocking, {}},
    {"restart_after_app_update", Sync, {}},
    {"get_failed_update_attempt", Sync, {}},
    {"clear_failed_update_attempt", Sync, {}},
    {"start_google_id_login", Sync, {}},
    {"save_dialog_file", Blocking, {{"base64Data", "AAAA", 12}, {"suggestedName", "a.pdf", true}}},
    {"write_share_png", Async, {{"base64Data", "AAAA", Json::array()}, {"filename", "a.png", 1.5}}},
    {"save_backup_file",
     Blocking,
     {{"base64Data", "AAAA", nullptr}, {"suggestedName", "a.bvbak", Json::object()}}},
    {"tare_scale", Sync, {{"id", "s1", 1}}},
    {"connect_scale", Sync, {{"id", "s1", true}}},
    {"disconnect_scale", Sync, {{"id", "s1", Json::array({"s1"})}}},
    {"get_scale_status", Sync, {{"id", "s1", 0}}},
    {"get_scale_diagnostics", Sync, {{"id", "s1", nullptr}}},
    {"set_scale_diagnostics_streaming", Sync, {{"id", "s1", 5}, {"enabled", true, "true"}}},
    {"get_scale_overview", Sync, {}},
    {"save_scale_config", Sync, {{"config", Json::object(), "config"}}},
    {"remove_scale_config", Sync, {{"id", "s1", false}}},
    // A null id clears the active scale.
    {"set_active_scale", Sync, {{"id", nullptr, 3}}},
    {"set_scale_auto_fill", Sync, {{"enabled", false, 0}}},
    {"list_scale_ports", Blocking, {}},
    {"probe_scale_port",
     Blocking,
     {{"port", "/dev/pts/99", 1}, {"settings", Json::object(), "9600"}}},
    {"discover_scales", Blocking, {}},
    {"print_test_page", Blocking, {{"config", kPrinterConfig, Json::array()}}},
    {"print_raw_escpos",
     Blocking,
     {{"base64Escpos", "AAAA", 1}, {"config", kPrinterConfig, "tcp"}}},
    {"print_raw_escpos_mock", Async, {{"base64Escpos", "AAAA", false}, {"writeFile", false, "no"}}},
    {"test_tcp_connection", Blocking, {{"ip", "127.0.0.1", 127}, {"port", 9100, 65536}}},
    {"discover_network_printers", Blocking, {{"subnet", "127.0.0", 127}}},
    {"discover_usb_printers", Blocking, {}},
    {"discover_system_printers", Async, {}},
    {"list_serial_ports", Async, {}},
    {"discover_ble_printers", Blocking, {}},
};

// Builds a complete argument object in which each listed key has its good value. Callers then
// erase or replace one key, so no table loop sends a fully valid call, and commands that would
// open a dialog or reach a device are not started with these values.
Json good_args(const CommandCase& c) {
    Json args = Json::object();
    for (const auto& a : c.args)
        args[a.key] = a.good;
    return args;
}

}  // namespace

TEST_F(CommandTableTest, HoldsExactlyTheCommandsOfTheContract) {
    std::vector<std::string> expected;
    for (const auto& c : kCommands)
        expected.push_back(c.name);
    // The order of registration is free, but a missing, additional or doubled name fails.
    EXPECT_THAT(vost::command_table().names(), ::testing::UnorderedElementsAreArray(expected));
}

// The description tools check the page's calls against: every key the command reads is listed,
// and each command runs where its work belongs (a wait on the main thread freezes the window, one
// on the task pool starves the quick commands).
TEST_F(CommandTableTest, DescribesEachCommandWithTheKeysItReads) {
    const auto described = vost::command_table().describe();
    // Equal sizes, together with each name being found below, leave no room for a described
    // command that kCommands lacks.
    ASSERT_EQ(described.size(), std::size(kCommands));
    for (const auto& c : kCommands) {
        auto found = std::find_if(described.begin(), described.end(),
                                  [&](const auto& info) { return info.name == c.name; });
        // Has to stop the test, because found is dereferenced right after and must not be the end
        // iterator.
        ASSERT_NE(found, described.end()) << c.name;
        std::vector<std::string> described_keys;
        for (const auto& argument : found->arguments)
            described_keys.push_back(argument.key);
        // Checked in one direction only: a listed key must be described, while an optional key
        // that is not in the list, such as the port of discover_network_printers, may be described
        // without failing.
        for (const auto& a : c.args)
            EXPECT_THAT(described_keys, ::testing::Contains(a.key)) << c.name;
        EXPECT_EQ(found->mode, c.mode) << c.name;
    }
}

// The arguments listed in kCommands are all required, even the id of set_active_scale that may be
// null. The message is compared whole: save_dialog_file without suggestedName must answer "command
// save_dialog_file: missing argument suggestedName".
TEST_F(CommandTableTest, AMissingArgumentIsRejectedNamingTheKeyAndTheCommand) {
    for (const auto& c : kCommands) {
        for (const auto& a : c.args) {
            // Built anew for each argument, so exactly one key is absent and the message can name
            // only that one.
            Json args = good_args(c);
            args.erase(a.key);
            auto answer = invoke(c.name, args);
            ASSERT_TRUE(answer) << c.name;
            EXPECT_FALSE(answer->ok) << c.name;
            EXPECT_EQ(answer->value, fmt::format("command {}: missing argument {}", c.name, a.key));
        }
    }
}

// Only the start of the message is fixed; the reason after the last colon is free. A number out of
// range counts as mistyped too: port 65536 must give a text that starts with "command
// test_tcp_connection: invalid argument port: ".
TEST_F(CommandTableTest, AMistypedArgumentIsRejectedNamingTheKeyAndTheCommand) {
    for (const auto& c : kCommands) {
        for (const auto& a : c.args) {
            Json args = good_args(c);
            args[a.key] = a.bad;
            auto answer = invoke(c.name, args);
            ASSERT_TRUE(answer) << c.name;
            EXPECT_FALSE(answer->ok) << c.name << " " << a.key;
            // Must hold before the text is read, since get<std::string> throws on a value of
            // another type.
            ASSERT_TRUE(answer->value.is_string());
            EXPECT_THAT(answer->value.get<std::string>(),
                        ::testing::StartsWith(
                            fmt::format("command {}: invalid argument {}: ", c.name, a.key)));
        }
    }
}

TEST_F(CommandTableTest, PortNumbersMustBeIntegersInRange) {
    // Each value breaks the rule in its own way: -1 and 65536 do not fit in sixteen bits, 80.5 has
    // a fraction, 1e3 is whole but stored as a floating-point number, and the text and the boolean
    // are not converted.
    for (Json bad : {Json(-1), Json(65536), Json(80.5), Json(1e3), Json("80"), Json(true)}) {
        auto answer = invoke("test_tcp_connection", {{"ip", "127.0.0.1"}, {"port", bad}});
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok) << bad.dump();
    }
    // The network sweep's port may be absent or null; the body's default applies.
    for (Json args :
         {Json{{"subnet", "127.0.0"}}, Json{{"subnet", "127.0.0"}, {"port", nullptr}}}) {
        auto answer = invoke("discover_network_printers", args);
        ASSERT_TRUE(answer);
        // The result of the sweep depends on the machine, so success is not required. It is enough
        // that the answer does not speak of an argument, which a rejection would.
        EXPECT_THAT(answer->value.dump(), ::testing::Not(::testing::HasSubstr("argument")));
    }
}

// The page's own fault (no id at all) must not clear the stored choice; only an explicit null does.
TEST_F(CommandTableTest, TheActiveScaleIdIsATextOrAnExplicitNull) {
    auto answer = invoke("set_active_scale", {{"id", nullptr}});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok) << answer->value.dump();
    // A cleared choice shows as an absent key, not as a key with the value null.
    EXPECT_FALSE(answer->value.contains("activeId"));
    answer = invoke("set_active_scale", Json::object());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->value, "command set_active_scale: missing argument id");
}

// The names differ from real commands by letter case, a trailing blank or a hyphen, and one is
// empty. The dispatcher neither folds nor trims, so invoke has to return nullopt for each.
TEST_F(CommandTableTest, NamesAreMatchedExactly) {
    for (const char* name : {"Quit_app", "QUIT_APP", "get_startup_state ", "", "connect-scale"})
        EXPECT_FALSE(invoke(name, Json::object())) << name;
}

TEST_F(CommandTableTest, MissingManagedStateIsRejectedBeforeTheBodyRuns) {
    // Uses the fixture's frontend but gets no managed state, unlike app.
    auto bare = AppHandle::create(vost::testing::test_app_config(), frontend);
    // A local promise captured by reference is enough here, because the test waits for the answer
    // before it leaves this scope.
    std::promise<Answer> promise;
    Invocation invocation{"get_startup_state", Json::object(), bare,
                          Responder([&](bool ok, Json value) {
                              promise.set_value({ok, value});
                          })};
    // True although the command fails: the return value only says that the name was found, and the
    // error travels through the responder.
    ASSERT_TRUE(vost::invoke_handler(invocation));
    auto answer = promise.get_future().get();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "command get_startup_state: the state StartupState is not available");
}

// The steps build on each other: the startup state is read before and after an error is set, then
// a token is stored and taken.
TEST_F(CommandTableTest, ShellCommandsAnswerFromManagedState) {
    auto status = invoke("get_startup_state", Json::object());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->value, Json({{"status", "pending"}}));

    app.state<vost::StartupState>()->set(vost::StartupError{"postgresql", "boom"});
    status = invoke("get_startup_state", Json::object());
    // Comparing the dumped text also fixes the order of the keys, which comparing values need not
    // do.
    EXPECT_EQ(status->value.dump(), R"({"status":"error","stage":"postgresql","message":"boom"})");

    app.state<vost::PendingResetToken>()->token = "tok";
    EXPECT_EQ(invoke("take_pending_reset_token", Json::object())->value, "tok");
    // Reading the token removes it, so the second call answers null. That is a success with
    // nothing to give, not an error.
    EXPECT_EQ(invoke("take_pending_reset_token", Json::object())->value, nullptr);

    auto quit = invoke("quit_app", Json::object());
    EXPECT_TRUE(quit->ok);
    EXPECT_EQ(quit->value, nullptr);
    frontend->drain();
    EXPECT_TRUE(frontend->quit_requested());
}

TEST_F(CommandTableTest, LogDirIsCreatedAndAnUncreatableOneIsReported) {
    namespace fs = std::filesystem;
    fs::path base = fs::temp_directory_path() / ("vost-logdir-" + std::to_string(::getpid()));
    // A directory left by an earlier run with the same process id would hide whether the command
    // creates it.
    fs::remove_all(base);
    // Moves the data directory into the temporary folder, so the command works there and not among
    // the user's own files. It is unset again at the end.
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    auto answer = invoke("get_log_dir", Json::object());
    ASSERT_TRUE(answer && answer->ok) << answer->value.dump();
    fs::path expected = base / "app.brenvika.desktop.test" / "logs";
    EXPECT_EQ(answer->value, expected.string());
    EXPECT_TRUE(fs::is_directory(expected));

    // A file where the data directory should be: root ignores modes, not this.
    fs::remove_all(base);
    fs::create_directories(base);
    std::ofstream(base / "app.brenvika.desktop.test") << "x";
    answer = invoke("get_log_dir", Json::object());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->ok);
    // The message names the full path down to logs, although the obstacle is its parent; the
    // system's reason follows the colon and is left open.
    EXPECT_THAT(answer->value.get<std::string>(),
                ::testing::StartsWith("cannot create logs dir " + expected.string() + ": "));
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(base);
}
