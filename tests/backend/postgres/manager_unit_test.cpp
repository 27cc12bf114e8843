// The cluster manager's pieces that need no running server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "backend/postgres/cluster_fixture.hpp"

namespace vost::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class ScratchDir : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vost-pgunit-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

using ManagerPaths = ScratchDir;

TEST_F(ManagerPaths, MissingResourcesFailTheStart) {
    auto app =
        platform::AppHandle::create(test_app_config(), std::make_shared<RecordingFrontend>());
    postgres::ClusterOptions options;
    options.resource_dir = dir / "resources";
    options.app_data_dir = dir / "app";
    options.server_port = free_port();

    auto no_programs = postgres::manager::start(app, options);
    ASSERT_FALSE(no_programs);
    EXPECT_THAT(no_programs.error(),
                StartsWith(fmt::format("Bundled PostgreSQL not found at {}.",
                                       (dir / "resources/pgsql/linux/bin").string())));

    // A link to programs that are not there counts as missing.
    fs::create_directories(dir / "resources/pgsql/linux");
    fs::create_symlink(dir / "nowhere", dir / "resources/pgsql/linux/bin");
    EXPECT_FALSE(postgres::manager::start(app, options));

    EXPECT_FALSE(fs::exists(dir / "app/db.conf"));

    // The folder is there, the programs are not.
    fs::remove(dir / "resources/pgsql/linux/bin");
    fs::create_directories(dir / "resources/pgsql/linux/bin");
    auto no_initdb = postgres::manager::start(app, options);
    ASSERT_FALSE(no_initdb);
    EXPECT_EQ(no_initdb.error(), "initdb failed to launch: No such file or directory");
    EXPECT_TRUE(fs::exists(dir / "app/db.conf"));
    EXPECT_FALSE(fs::exists(dir / "app/bootstrap/pgpwfile.tmp"));
    EXPECT_EQ(app.state<postgres::PostgresState>(), nullptr);
}

TEST(ManagerResources, TheRepositoryLinksThePostgreSQLPrograms) {
    fs::path bin = fs::path(VOST_SOURCE_DIR) / "pgsql" / postgres::kPlatformFolder / "bin";
    for (const char* name : {"initdb", "pg_ctl", "createdb", "postgres"})
        EXPECT_EQ(::access((bin / name).c_str(), X_OK), 0) << (bin / name);
}

TEST(ManagerTuning, EverySettingLinePutsItsEqualsSignInColumn35) {
    std::string block = postgres::tuning_block();
    EXPECT_THAT(
        block, StartsWith("\n# ── Vost desktop tuning (appended by manager on first launch) ──\n"));
    EXPECT_TRUE(block.ends_with("log_disconnections                = off\n"));
    int settings = 0;
    std::istringstream in(block + postgres::loopback_block() + postgres::timezone_block());
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.starts_with("#"))
            continue;
        ++settings;
        EXPECT_EQ(line.find("= "), 34u) << line;
    }
    EXPECT_EQ(settings, 15);
    EXPECT_THAT(postgres::loopback_block(),
                HasSubstr("listen_addresses                  = '127.0.0.1'\n"));
    EXPECT_THAT(postgres::timezone_block(),
                HasSubstr("timezone                          = 'UTC'\n"));
}

using PinSetting = ScratchDir;

TEST_F(PinSetting, AppendsOnlyWhereTheMarkerIsMissing) {
    struct Case {
        const char* name;
        std::optional<std::string> conf;  // nothing: no file
        bool appended;
    };
    const std::string block = postgres::loopback_block();
    const Case cases[] = {
        {"marker present", "port = 5432\n" + block, false},
        {"marker in a comment line", "# see # Brenvika: loopback-only binding\n", false},
        {"hand-written setting without the marker", "listen_addresses = '*'\n", true},
        {"empty file", "", true},
        {"no file", std::nullopt, false},
    };
    for (const auto& c : cases) {
        fs::path conf = dir / "postgresql.conf";
        fs::remove(conf);
        if (c.conf)
            write_file(conf, *c.conf);
        postgres::pin_setting(conf, postgres::kLoopbackMarker, block, "listen_addresses",
                              dir / "pg.log");
        if (!c.conf) {
            EXPECT_FALSE(fs::exists(conf)) << c.name;
            continue;
        }
        EXPECT_EQ(read_file(conf), c.appended ? *c.conf + "\n" + block : *c.conf) << c.name;
    }
    EXPECT_FALSE(fs::exists(dir / "pg.log"));
}

TEST(ManagerSummaries, LastLine) {
    struct Case {
        std::string output, last;
    };
    const Case cases[] = {
        {"", "(no output)"},
        {"one line", "one line"},
        {"first\nsecond\n", "second"},
        {"first\r\nsecond\r\n", "second"},
        {"createdb: error: database creation failed: ERROR:  database \"postgres\" already "
         "exists\n",
         "createdb: error: database creation failed: ERROR:  database \"postgres\" already exists"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(postgres::last_line(c.output), c.last) << c.output;
}

TEST(ManagerRecovery, TheMessageNamesBothPathsAndEndsWithoutALineFeed) {
    std::string text =
        postgres::missing_password_file_error("/data/app/db.conf", "/data/app/pgdata");
    EXPECT_THAT(
        text, StartsWith(
                  "The database password file is missing but the database itself is still here.\n\n"
                  "Missing: /data/app/db.conf\nCluster: /data/app/pgdata\n\n"));
    EXPECT_THAT(text, HasSubstr("set the `host` line in /data/app/pgdata/pg_hba.conf to `trust`"));
    EXPECT_TRUE(text.ends_with(
        "\n\nDeleting /data/app/pgdata would also let the app start, but destroys all data."));
}

using LockFile = ScratchDir;

TEST_F(LockFile, OnlyALiveServerOrAttachedMemoryKeepsTheLock) {
    // A process that has ended: its number is free (until reused).
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);

    struct Case {
        const char* name;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"no file", std::nullopt},
        {"empty", ""},
        {"junk", "abc\n"},
        {"zero", "0\n"},
        {"ended process", fmt::format("{}\n/data\n", child)},
        {"another program", fmt::format("{}\n/data\n", ::getpid())},
        {"shared memory that is gone",
         fmt::format("{}\n/data\n1\n8893\n.\n127.0.0.1\n  1234   2147483000\nready\n", child)},
    };
    for (const auto& c : cases) {
        fs::path file = dir / "postmaster.pid";
        fs::remove(file);
        if (c.text)
            write_file(file, *c.text);
        EXPECT_FALSE(postgres::cluster_lock_in_use(file)) << c.name;
    }
}

TEST(ManagerProbe, RespondingMeansAcceptingAConnection) {
    std::uint16_t port = free_port();
    EXPECT_FALSE(postgres::is_postgres_responding(port));
    PortSquatter listener(port);
    ASSERT_TRUE(listener.ok());
    EXPECT_TRUE(postgres::is_postgres_responding(port));
}

}  // namespace
}  // namespace vost::testing
