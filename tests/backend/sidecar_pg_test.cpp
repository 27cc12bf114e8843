// The supervisor with the real brenvika-api in front of a real PostgreSQL cluster (run as
// vosttest): started with its environment and log, recorded, answering, stopped; a copy left by
// an earlier launch replaced. Ports: free ones, or VOST_TEST_PG_PORT / VOST_TEST_API_PORT.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "backend/db_config.hpp"
#include "backend/sidecar.hpp"
#include "shell/logging.hpp"
#include "support/api_server.hpp"
#include "support/files.hpp"
#include "support/net.hpp"
#include "support/pg_cluster.hpp"
#include "support/recording_frontend.hpp"

extern char** environ;

namespace vost::sidecar {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

using vost::testing::read_file;

int env_port(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : testing::free_port();
}

std::map<std::string, std::string> environment_of(pid_t pid) {
    std::map<std::string, std::string> env;
    std::string text = read_file(fs::path("/proc") / std::to_string(pid) / "environ");
    std::istringstream in(text);
    for (std::string entry; std::getline(in, entry, '\0');) {
        auto eq = entry.find('=');
        env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    return env;
}

std::map<std::string, std::string> own_environment() {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    return env;
}

// Running and not a zombie.
bool running(pid_t pid) {
    std::string stat = read_file(fs::path("/proc") / std::to_string(pid) / "stat");
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

class Supervisor : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ::unsetenv("LOG_LEVEL");
        auto pg = testing::PgCluster::start(env_port("VOST_TEST_PG_PORT"), BRENVIKA_API_EXE);
        ASSERT_TRUE(pg) << pg.error();
        pg_ = std::move(*pg);
    }
    static void TearDownTestSuite() { pg_.reset(); }

    void SetUp() override {
        ASSERT_NE(pg_, nullptr);
        std::string pattern = (fs::temp_directory_path() / "vost-sidecar-pg-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        options.executable_dir = fs::path(BRENVIKA_API_EXE).parent_path();
        options.pid_file = dir / "data" / std::string(kPidFileName);
        options.app_data_dir = dir / "data";
        options.postgres_bin_dir = fs::path(VOST_PG_BIN);
        options.port = static_cast<std::uint16_t>(env_port("VOST_TEST_API_PORT"));
        fs::create_directories(dir / "data" / "logs");
    }
    void TearDown() override {
        app.core()->state.clear();
        fs::remove_all(dir);
    }

    fs::path api_log() const { return dir / "data" / "logs" / "api.log"; }

    httplib::Result get(const std::string& path) {
        httplib::Client client("127.0.0.1", options.port);
        client.set_connection_timeout(2, 0);
        return client.Get(path, {{"Origin", "vost://localhost"}});
    }

    bool serving() { return testing::wait_port("127.0.0.1", options.port, 20s); }

    static std::unique_ptr<testing::PgCluster> pg_;
    fs::path dir;
    Options options;
    InstanceSecrets secrets{generate_secret(), generate_secret()};
    platform::AppHandle app = platform::AppHandle::create(
        testing::test_app_config(), std::make_shared<testing::RecordingFrontend>());
};

std::unique_ptr<testing::PgCluster> Supervisor::pg_;

class Started : public Supervisor, public ::testing::WithParamInterface<bool> {};

TEST_P(Started, ServesWithItsEnvironmentAndLogThenStopsForGood) {
    const bool verbose = GetParam();
    {
        auto log = logging::AppendFile::open(api_log());
        ASSERT_TRUE(log);
        logging::write_event(*log, "=== Brenvika startup ===");
    }
    auto started = start(app, options, pg_->dsn(), secrets, api_log(), verbose);
    ASSERT_TRUE(started) << started.error();
    auto process = app.state<ApiProcess>();
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(process->pid());
    const pid_t pid = *process->pid();
    EXPECT_EQ(read_file(*options.pid_file), fmt::format("{}\n", pid));
    ASSERT_TRUE(serving());

    auto health = get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(nlohmann::json::parse(health->body).value("status", ""), "ok");
    EXPECT_EQ(health->get_header_value("Access-Control-Allow-Origin"), "vost://localhost");

    // The listed variables, and everything else exactly as this program has it.
    auto env = environment_of(pid);
    std::map<std::string, std::string> expected = own_environment();
    expected["API_PORT"] = std::to_string(options.port);
    expected["LAN_MODE"] = "true";
    expected["CORS_ORIGIN"] = "vost://localhost,http://vost.localhost,https://vost.localhost";
    expected["JWT_SECRET"] = secrets.jwt_secret;
    expected["HMAC_KEY"] = secrets.hmac_key;
    if (verbose)
        expected["LOG_LEVEL"] = "debug";
    expected["GOOGLE_TOKEN_DIR"] = (dir / "data").string();
    expected["DATABASE_URL"] = pg_->dsn();
    expected["PATH"] = std::string(VOST_PG_BIN) + ":" + own_environment()["PATH"];
    EXPECT_EQ(env, expected);

    // The service's own lines follow ours.
    std::string log = read_file(api_log());
    EXPECT_THAT(log, HasSubstr("] [vost-desktop] === Brenvika startup ===\n"));
    EXPECT_THAT(log, HasSubstr(fmt::format("listening on 0.0.0.0:{}", options.port)));
    EXPECT_LT(log.find("=== Brenvika startup ==="), log.find("listening on"));
    if (verbose) {
        // Requests are logged at debug level only.
        bool logged = false;
        for (int i = 0; i < 100 && !logged; ++i, std::this_thread::sleep_for(20ms))
            logged = read_file(api_log()).find("GET /health") != std::string::npos;
        EXPECT_TRUE(logged);
    }

    process->stop();
    EXPECT_FALSE(running(pid));
    EXPECT_FALSE(is_api_port_open(options.port));
    EXPECT_FALSE(fs::exists(*options.pid_file));
    process->stop();
    EXPECT_EQ(process->pid(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Verbose, Started, ::testing::Bool());

TEST_F(Supervisor, ACopyLeftByAnEarlierLaunchIsStoppedAndReplaced) {
    // What a killed host leaves behind: the service still serving, its number in the pid file.
    testing::ApiServerOptions earlier;
    earlier.executable = BRENVIKA_API_EXE;
    earlier.port = options.port;
    earlier.database_url = pg_->dsn();
    earlier.jwt_secret = secrets.jwt_secret;
    earlier.log_path = (dir / "earlier.log").string();
    auto old = testing::ApiServer::start(earlier);
    ASSERT_TRUE(old) << old.error();
    const pid_t old_pid = (*old)->pid();
    ASSERT_TRUE(write_pid_file(*options.pid_file, static_cast<std::uint32_t>(old_pid)));

    ::testing::internal::CaptureStderr();
    auto started = start(app, options, pg_->dsn(), secrets, api_log(), false);
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << started.error();
    EXPECT_THAT(err, HasSubstr(fmt::format("[vost] stopping stale sidecar (pid {}) on port {} "
                                           "before a verified start\n",
                                           old_pid, options.port)));
    // TERM was enough: the old copy stopped on its own terms.
    EXPECT_FALSE(running(old_pid));
    EXPECT_THAT(read_file(dir / "earlier.log"), HasSubstr("signal 15 received, stopping"));

    auto process = app.state<ApiProcess>();
    ASSERT_TRUE(process && process->pid());
    EXPECT_NE(*process->pid(), old_pid);
    EXPECT_EQ(read_pid_file(*options.pid_file), static_cast<std::uint32_t>(*process->pid()));
    ASSERT_TRUE(serving());
    auto health = get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(Supervisor, AnUnwritableLogDiscardsTheOutputButNotTheService) {
    fs::create_directories(api_log());  // a folder where the file should be
    ::testing::internal::CaptureStderr();
    auto started = start(app, options, pg_->dsn(), secrets, api_log(), false);
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << started.error();
    EXPECT_THAT(
        err, StartsWith(fmt::format("[vost] cannot open api log file {}: ", api_log().string())));
    ASSERT_TRUE(serving());
    auto health = get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(Supervisor, ARoleAndDatabaseNamedWithEscapesInDatabaseUrlAreTheOnesReached) {
    {
        pqxx::connection admin(pg_->dsn());
        pqxx::nontransaction sql(admin);
        sql.exec0("DROP DATABASE IF EXISTS \"my-db\"");
        sql.exec0("DROP ROLE IF EXISTS \"user@corp\"");
        sql.exec0("CREATE ROLE \"user@corp\" LOGIN PASSWORD 'p%40ss'");
        sql.exec0("CREATE DATABASE \"my-db\" OWNER \"user@corp\"");
    }
    // The password is never decoded: its percent sign is part of it.
    auto config = db_config::parse_dsn(
        fmt::format("postgresql://user%40corp:p%40ss@127.0.0.1:{}/my%2Ddb", pg_->port()));
    ASSERT_TRUE(config) << config.error();
    pqxx::connection reached(config->to_dsn());
    pqxx::nontransaction sql(reached);
    auto row = sql.exec1("SELECT current_user, current_database()");
    EXPECT_EQ(row[0].as<std::string>(), "user@corp");
    EXPECT_EQ(row[1].as<std::string>(), "my-db");
}

}  // namespace
}  // namespace vost::sidecar
