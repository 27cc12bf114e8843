// The offline start-up sequence for real, run as the unprivileged test user: a PostgreSQL
// cluster created or reused by the cluster manager, the real brenvika-api, the readiness wait,
// the events and the status; failures at each stage; and quitting while the start runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "backend/named_process.hpp"
#include "backend/postgres/manager.hpp"
#include "backend/postgres/process.hpp"
#include "backend/startup.hpp"
#include "lib.hpp"
#include "shell/logging.hpp"
#include "support/eventually.hpp"
#include "support/files.hpp"
#include "support/net.hpp"
#include "support/recording_frontend.hpp"
#include "support/scoped_env.hpp"
#include "support/unprivileged_sandbox.hpp"

namespace vost {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

using vost::testing::read_file;

using vost::testing::eventually;

struct Shared {
    testing::Sandbox sandbox;
    fs::path pg_bin;
};

Shared& shared() {
    static Shared s;
    return s;
}

class Environment : public ::testing::Environment {
  public:
    void SetUp() override {
        std::error_code ec;
        shared().pg_bin = fs::canonical(
            fs::path(VOST_SOURCE_DIR) / "pgsql" / postgres::kPlatformFolder / "bin", ec);
        ASSERT_FALSE(ec) << ec.message();
        auto sandbox = testing::enter_unprivileged_sandbox(
            fs::path(VOST_SOURCE_DIR) / "scripts" / "ensure-test-user",
            fs::path(VOST_TEST_DATA) / "postgres");
        ASSERT_TRUE(sandbox) << sandbox.error();
        shared().sandbox = *sandbox;
        ::unsetenv("DATABASE_URL");
        ::unsetenv("LOG_LEVEL");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(shared().sandbox.base, ec);
    }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new Environment);

// One installation: resources with the real PostgreSQL programs, a data home, the
// application, and ports of its own.
class OfflineStart : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (shared().sandbox.base / "offline-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        resources = root / "resources";
        fs::path bin = resources / "pgsql" / postgres::kPlatformFolder / "bin";
        fs::create_directories(bin.parent_path());
        fs::create_directory_symlink(shared().pg_bin, bin);
        data_home.emplace("XDG_DATA_HOME", (root / "data-home").string());
        new_app();
    }

    void TearDown() override {
        shutdown_services(app());
        // A test that failed half-way may leave a server behind.
        fs::path pid_file = app_data() / "pgdata" / "postmaster.pid";
        if (postgres::cluster_lock_in_use(pid_file))
            (void)postgres::run(
                {shared().pg_bin / "pg_ctl",
                 {"stop", "-D", (app_data() / "pgdata").string(), "-m", "immediate"}});
        apps.clear();
        data_home.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // A new program start over the same installation.
    void new_app() {
        frontends.push_back(std::make_shared<testing::RecordingFrontend>());
        apps.push_back(platform::AppHandle::create(testing::test_app_config(), frontends.back()));
        app().manage(std::make_shared<StartupState>());
    }
    platform::AppHandle& app() { return apps.back(); }
    testing::RecordingFrontend& frontend() { return *frontends.back(); }

    fs::path app_data() { return *app().app_data_dir(); }
    fs::path api_log() { return app_data() / "logs" / "api.log"; }

    StartupOptions options() {
        StartupOptions o;
        postgres::ClusterOptions cluster;
        cluster.resource_dir = resources;
        cluster.app_data_dir = app_data();
        if (auto log = logging::postgres_log_path(app()))
            cluster.log_path = *log;
        cluster.server_port = pg_port;
        o.cluster = cluster;
        o.sidecar = sidecar::resolve_options(app());
        o.sidecar->executable_dir = fs::path(BRENVIKA_API_EXE).parent_path();
        o.sidecar->port = api_port;
        o.wait.port = api_port;
        o.verbose = false;
        return o;
    }

    std::string status() { return to_json(app().state<StartupState>()->get()).dump(); }
    bool finished() {
        auto run = app().state<StartupRun>();
        return run && run->finished();
    }
    std::size_t count(const char* event) {
        frontend().drain();
        return frontend().emitted(event).size();
    }
    std::optional<pid_t> api_pid() {
        auto api = app().state<sidecar::ApiProcess>();
        return api ? api->pid() : std::nullopt;
    }
    bool server_running() {
        return postgres::cluster_lock_in_use(app_data() / "pgdata" / "postmaster.pid");
    }

    httplib::Result post(const std::string& path, const nlohmann::json& body) {
        httplib::Client client("127.0.0.1", api_port);
        client.set_connection_timeout(2, 0);
        client.set_read_timeout(20, 0);
        return client.Post("/api/v1" + path, {{"Origin", "vost://localhost"}}, body.dump(),
                           "application/json");
    }

    fs::path root, resources;
    std::optional<testing::ScopedEnv> data_home;
    std::vector<std::shared_ptr<testing::RecordingFrontend>> frontends;
    std::vector<platform::AppHandle> apps;
    std::uint16_t pg_port = static_cast<std::uint16_t>(testing::free_port());
    std::uint16_t api_port = static_cast<std::uint16_t>(testing::free_port());
    InstanceSecrets secrets{generate_secret(), generate_secret()};
};

TEST_F(OfflineStart, ReachesReadyServesSignInAndLeavesNothingRunning) {
    start_startup_thread(app(), secrets, options());
    ASSERT_TRUE(frontend().wait_for("backend-ready", 1, 30s)) << read_file(api_log());
    EXPECT_FALSE(finished());  // it watches the backend now
    EXPECT_EQ(status(), R"({"status":"ready"})");
    EXPECT_EQ(count("backend-ready"), 1u);
    EXPECT_EQ(count("startup-error"), 0u);

    // The thread's lines, in order, and the password nowhere.
    const std::string log = read_file(api_log());
    const auto config = db_config::load_from(std::nullopt, app_data() / "db.conf");
    ASSERT_TRUE(config && *config);
    std::size_t at = 0;
    for (const std::string& line : std::vector<std::string>{
             fmt::format("Starting portable PostgreSQL on port {}...", pg_port),
             fmt::format("PostgreSQL ready. Connection: postgresql://vost:***@127.0.0.1:{}/vost",
                         pg_port),
             fmt::format("DB config file: {}", (app_data() / "db.conf").string()),
             fmt::format("Starting API service on port {}...", api_port),
             "API service spawned successfully.", "API is accepting connections (attempt "}) {
        auto found = log.find("] [vost-desktop] " + line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    EXPECT_THAT(log, Not(HasSubstr((*config)->password)));
    EXPECT_THAT(log, HasSubstr(fmt::format("listening on 0.0.0.0:{}", api_port)));

    // The interface's first calls: register a company, sign in.
    const nlohmann::json company = {{"company_name", "Altın Kuyumculuk"},
                                    {"owner_name", "Ayşe Yılmaz"},
                                    {"username", "ayse"},
                                    {"email", "ayse@example.com"},
                                    {"password", "Kasa#Anahtar9"},
                                    {"base_currency", "TRY"}};
    auto registered = post("/auth/register", company);
    ASSERT_TRUE(registered);
    ASSERT_EQ(registered->status, 201) << registered->body;
    EXPECT_EQ(registered->get_header_value("Access-Control-Allow-Origin"), "vost://localhost");
    auto login = post("/auth/login", {{"username", "ayse"}, {"password", "Kasa#Anahtar9"}});
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 200) << login->body;

    const pid_t api = *api_pid();
    shutdown_services(app());
    EXPECT_FALSE(server_running());
    EXPECT_FALSE(postgres::is_postgres_responding(pg_port));
    EXPECT_FALSE(sidecar::is_api_port_open(api_port));
    EXPECT_EQ(::kill(api, 0), -1);
    EXPECT_FALSE(fs::exists(app_data() / sidecar::kPidFileName));
    shutdown_services(app());  // as after an update was installed: nothing left to do

    // The next launch reuses the cluster: the company is still there.
    new_app();
    start_startup_thread(app(), secrets, options());
    ASSERT_TRUE(frontend().wait_for("backend-ready", 1, 30s)) << read_file(api_log());
    auto again = post("/auth/login", {{"username", "ayse"}, {"password", "Kasa#Anahtar9"}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body;
}

// A killed PostgreSQL or API service is started again; the page hears of the outage and of the
// return, and the status never says "ready" while the killed one is down.
TEST_F(OfflineStart, AKilledServiceIsStartedAgainAndReadyOnlyOnceBack) {
    auto opts = options();
    opts.supervision = {200ms, 5, 500ms};
    start_startup_thread(app(), secrets, opts);
    ASSERT_TRUE(frontend().wait_for("backend-ready", 1, 30s)) << read_file(api_log());

    struct Case {
        const char* what;
        std::function<pid_t()> victim;
        std::function<bool()> up;
    };
    const std::vector<Case> cases = {
        {"PostgreSQL",
         [&] {
             auto text = read_file(app_data() / "pgdata" / "postmaster.pid");
             return static_cast<pid_t>(std::stol(text.substr(0, text.find('\n'))));
         },
         [&] { return postgres::is_postgres_responding(pg_port); }},
        {"The API service", [&] { return *api_pid(); },
         [&] { return sidecar::is_api_port_open(api_port); }},
    };
    std::size_t readies = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t victim = c.victim();
        ASSERT_EQ(::kill(victim, SIGKILL), 0);
        // Once the outage is seen, "ready" only when the service answers again.
        ASSERT_TRUE(eventually([&] { return count("startup-error") > 0 && !c.up(); }, 60s) ||
                    count("backend-ready") == readies + 1)
            << read_file(api_log());
        ASSERT_TRUE(eventually(
            [&] {
                bool answering = c.up();
                bool ready = count("backend-ready") == readies + 1;
                if (ready) {
                    EXPECT_TRUE(answering);
                }
                return ready;
            },
            60s))
            << read_file(api_log());
        ++readies;
        EXPECT_EQ(status(), R"({"status":"ready"})");
        EXPECT_THAT(
            read_file(api_log()),
            HasSubstr(fmt::format("] [vost-desktop] {} stopped; starting it again.\n", c.what)));
        auto errors = frontend().emitted("startup-error");
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().payload["message"],
                  fmt::format("{} stopped; starting it again.", c.what));
    }
    EXPECT_NE(*api_pid(), 0);
    auto login = post("/auth/login", {{"username", "nobody"}, {"password", "wrong"}});
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 401) << login->body;
}

// Between two looks of the supervisor the stored status may still say "ready"; the status the
// page reads is checked against the services themselves.
TEST_F(OfflineStart, AStatusReadBeforeTheSupervisorLooksIsNotReady) {
    auto opts = options();
    opts.supervision.interval = 10min;  // the supervisor never looks during this test
    start_startup_thread(app(), secrets, opts);
    ASSERT_TRUE(frontend().wait_for("backend-ready", 1, 30s)) << read_file(api_log());
    EXPECT_EQ(to_json(current_startup_status(app(), *app().state<StartupState>())).dump(),
              R"({"status":"ready"})");

    struct Case {
        const char* stage;
        const char* message;
        std::function<pid_t()> victim;
    };
    const Case cases[] = {
        // Both dead after the second: PostgreSQL is named first.
        {"sidecar", "The API service stopped; starting it again.", [&] { return *api_pid(); }},
        {"postgresql", "PostgreSQL stopped; starting it again.",
         [&] {
             auto text = read_file(app_data() / "pgdata" / "postmaster.pid");
             return static_cast<pid_t>(std::stol(text.substr(0, text.find('\n'))));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        ASSERT_EQ(::kill(c.victim(), SIGKILL), 0);
        const auto expected =
            nlohmann::ordered_json{{"status", "error"}, {"stage", c.stage}, {"message", c.message}};
        EXPECT_TRUE(eventually(
            [&] {
                return to_json(current_startup_status(app(), *app().state<StartupState>())) ==
                       expected;
            },
            10s))
            << to_json(current_startup_status(app(), *app().state<StartupState>())).dump();
        EXPECT_EQ(status(), R"({"status":"ready"})") << "the supervisor has not looked yet";
        EXPECT_EQ(count("startup-error"), 0u);
    }
}

TEST_F(OfflineStart, AClusterThatCannotStartStopsBeforeTheService) {
    testing::NamedProcess squatter({"squatter", pg_port});
    ::testing::internal::CaptureStderr();
    start_startup_thread(app(), secrets, options());
    ASSERT_TRUE(frontend().wait_for("startup-error", 1, 30s));
    ASSERT_TRUE(eventually([&] { return finished(); }));
    std::string err = ::testing::internal::GetCapturedStderr();

    auto state = app().state<StartupState>()->get();
    ASSERT_TRUE(std::holds_alternative<StartupError>(state));
    const auto& error = std::get<StartupError>(state);
    EXPECT_EQ(error.stage, "postgresql");
    EXPECT_EQ(
        error.message.rfind("PostgreSQL failed to start (pg_ctl exit: 1). Check that port", 0), 0u)
        << error.message;
    frontend().drain();
    auto events = frontend().emitted();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload.dump(), to_json(state).dump());
    EXPECT_THAT(err, HasSubstr("[vost] PostgreSQL start failed: " + error.message + "\n"));

    const std::string log = read_file(api_log());
    EXPECT_THAT(log, HasSubstr("] [vost-desktop] PostgreSQL start FAILED: " + error.message));
    EXPECT_THAT(log, HasSubstr("] [vost-desktop] Aborting sidecar launch due to PostgreSQL "
                               "failure.\n"));
    EXPECT_THAT(log, Not(HasSubstr("Starting API service")));
    EXPECT_EQ(app().state<sidecar::ApiProcess>(), nullptr);
    EXPECT_FALSE(sidecar::is_api_port_open(api_port));
    EXPECT_FALSE(fs::exists(app_data() / sidecar::kPidFileName));
    EXPECT_TRUE(squatter.alive());
}

TEST_F(OfflineStart, AServiceThatCannotStartIsReportedAndTheClusterRunsUntilExit) {
    // A copy of the service that differs by one byte, and a folder without one.
    fs::path altered = root / "altered";
    fs::create_directories(altered);
    fs::copy_file(BRENVIKA_API_EXE, altered / "brenvika-api");
    std::ofstream(altered / "brenvika-api", std::ios::app) << '\0';
    fs::path empty = root / "empty";
    fs::create_directories(empty);

    struct Case {
        fs::path executable_dir;
        std::string message_start;
    };
    for (const auto& c :
         {Case{empty, fmt::format("API sidecar binary not found at {}.",
                                  (empty / "brenvika-api").string())},
          Case{altered, fmt::format("API sidecar integrity check failed: {} does not match the "
                                    "build-time hash.",
                                    (altered / "brenvika-api").string())}}) {
        new_app();
        auto opts = options();
        opts.sidecar->executable_dir = c.executable_dir;
        start_startup_thread(app(), secrets, opts);
        ASSERT_TRUE(frontend().wait_for("startup-error", 1, 30s)) << c.message_start;
        ASSERT_TRUE(eventually([&] { return finished(); }));
        auto state = app().state<StartupState>()->get();
        ASSERT_TRUE(std::holds_alternative<StartupError>(state));
        EXPECT_EQ(std::get<StartupError>(state).stage, "sidecar");
        EXPECT_THAT(std::get<StartupError>(state).message, StartsWith(c.message_start));
        EXPECT_EQ(count("backend-ready"), 0u);
        EXPECT_EQ(count("startup-error"), 1u);
        EXPECT_THAT(read_file(api_log()),
                    HasSubstr("] [vost-desktop] API service FAILED: " + c.message_start));

        EXPECT_FALSE(sidecar::is_api_port_open(api_port));
        EXPECT_TRUE(server_running());
        shutdown_services(app());
        EXPECT_FALSE(server_running());
    }
}

TEST_F(OfflineStart, AServiceThatNeverAnswersStillReleasesTheInterface) {
    auto opts = options();
    opts.wait.port = static_cast<std::uint16_t>(testing::free_port());  // nothing listens there
    opts.wait.attempts = 4;
    opts.wait.interval = 50ms;
    start_startup_thread(app(), secrets, opts);
    ASSERT_TRUE(frontend().wait_for("backend-ready", 1, 30s));
    EXPECT_EQ(status(), R"({"status":"ready"})");
    EXPECT_THAT(read_file(api_log()),
                HasSubstr("WARNING: API did not become ready within 0 s. Emitting backend-ready "
                          "anyway.\n"));
    EXPECT_TRUE(api_pid());
}

TEST_F(OfflineStart, QuittingWhileTheStartRunsLeavesNothingBehind) {
    struct Case {
        const char* when;
        std::function<bool()> reached;
    };
    const std::vector<Case> cases = {
        {"while the cluster is created", [] { return true; }},
        {"once the cluster answers", [this] { return postgres::is_postgres_responding(pg_port); }},
        {"while waiting for the service's port",
         [this] {
             return read_file(api_log()).find("API service spawned successfully.") !=
                    std::string::npos;
         }},
    };
    for (const auto& c : cases) {
        new_app();
        auto opts = options();
        opts.wait.port = static_cast<std::uint16_t>(testing::free_port());  // never answers
        start_startup_thread(app(), secrets, opts);
        ASSERT_TRUE(eventually(c.reached)) << c.when;

        auto t0 = std::chrono::steady_clock::now();
        shutdown_services(app());
        auto took = std::chrono::steady_clock::now() - t0;
        EXPECT_TRUE(finished()) << c.when;
        EXPECT_LT(took, 20s) << c.when;
        // Whatever the start reached is stopped, and nothing is started after.
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(server_running()) << c.when;
        EXPECT_FALSE(postgres::is_postgres_responding(pg_port)) << c.when;
        EXPECT_FALSE(sidecar::is_api_port_open(api_port)) << c.when;
        EXPECT_EQ(api_pid(), std::nullopt) << c.when;
        EXPECT_EQ(count("backend-ready"), 0u) << c.when;
        EXPECT_EQ(status(), R"({"status":"pending"})") << c.when;
    }
}

}  // namespace
}  // namespace vost
