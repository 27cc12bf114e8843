// Real clusters: created, started, stopped, restarted, reused, and the ways a start fails.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include "backend/postgres/pg_environment.hpp"

namespace vost::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Runs during static initialisation, so the environment is registered before the tests start.
// gtest takes ownership of the object and deletes it; the variable exists to make the call happen.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new PgEnvironment);

// Counts overlapping matches, because the search resumes one character after the last hit: "aa"
// occurs twice in "aaa". Callers use it to show that a configuration block was written exactly
// once.
std::size_t count(const std::string& text, std::string_view needle) {
    std::size_t n = 0;
    for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
        ++n;
    return n;
}

// Lists the processes running now, while ps_snapshots() holds what the wrappers saw as they ran. A
// failed launch gives an empty string, so a check that some text is absent needs a companion check
// that expected text is present.
std::string ps_now() {
    auto run = postgres::run({"/bin/ps", {"-eo", "args"}, {}, true});
    return run ? run->out : std::string();
}

class ClusterTest : public ::testing::Test {
  protected:
    // Built anew for each test, with its own folder and port. The default recorded programs are
    // needed here, since calls() reads the log their wrappers write. The destructor stops a server
    // that a failed test left running.
    TestCluster cluster{pg_sandbox().base, TestCluster::real_bin_dir(), fixture("schema-ok.sql")};
};

TEST_F(ClusterTest, FirstLaunchCreatesTunesStartsAndLoadsTheSchema) {
    auto& app = cluster.new_app();
    auto config = cluster.start(app);
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->user, "vost");
    EXPECT_EQ(config->name, "vost");
    EXPECT_EQ(config->port, cluster.port);
    EXPECT_FALSE(config->legacy_shared_password);
    // The state object is attached to the app by a successful start; the failure tests below check
    // that it is absent.
    ASSERT_NE(app.state<postgres::PostgresState>(), nullptr);

    // db.conf holds the password the cluster was made with, owner-only.
    struct stat st {};
    ASSERT_EQ(::stat((cluster.app_data / "db.conf").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The result has two layers: loading can fail, or it can succeed without finding a
    // configuration. Both are tested before the double dereference.
    auto reread = db_config::load_from(std::nullopt, cluster.app_data / "db.conf");
    ASSERT_TRUE(reread && *reread);
    EXPECT_EQ(**reread, *config);
    // The password file: owner-only, the password without a line feed, gone afterwards.
    EXPECT_EQ(cluster.pwfile_seen(), "600 64\n");
    // The wrapper measured this file while initdb ran, so its absence now means it was removed,
    // not that it was skipped.
    EXPECT_FALSE(std::filesystem::exists(cluster.app_data / "bootstrap" / "pgpwfile.tmp"));

    // ElementsAre fixes both the order and the number of calls. The queries below do not add to
    // the log, because query() runs the real psql directly.
    EXPECT_THAT(cluster.calls(), ElementsAre(StartsWith("initdb "), StartsWith("pg_ctl start "),
                                             StartsWith("createdb ")));
    std::string log = read_file(cluster.log_path());
    for (auto section :
         {"=== initdb stdout ===", "=== initdb stderr ===", "=== createdb stdout ===",
          "=== createdb stderr ===", "[vost-pg] Applied migrations: 001_fixture\n"})
        EXPECT_THAT(log, HasSubstr(section));

    EXPECT_EQ(cluster.query(*config, "SHOW server_encoding"), "UTF8");
    EXPECT_EQ(cluster.query(*config, "SHOW lc_ctype"), "C.UTF-8");
    EXPECT_EQ(cluster.query(*config, "SHOW TimeZone"), "UTC");
    EXPECT_EQ(cluster.query(*config, "SHOW listen_addresses"), "127.0.0.1");
    EXPECT_EQ(cluster.query(*config, "SHOW jit"), "off");
    // Text outside ASCII has to survive the path from schema file to server to psql output; a
    // wrong encoding at any step would change it.
    EXPECT_EQ(cluster.query(*config, "SELECT note FROM fixture_marker WHERE id = 1"),
              "Gümüş ölçüm ışık ĞÜŞİÖÇ");
    EXPECT_EQ(cluster.query(*config, "SELECT version || ' ' || name FROM schema_version"),
              "1 001_fixture");

    // These counts are the baseline for the restart test, which expects the marked blocks still to
    // appear once after a second launch.
    std::string conf = read_file(cluster.postgresql_conf());
    EXPECT_EQ(count(conf, "Vost desktop tuning"), 1u);
    EXPECT_EQ(count(conf, postgres::kLoopbackMarker), 1u);
    EXPECT_EQ(count(conf, postgres::kTimezoneMarker), 1u);

    // The password travels by file and environment only: never in an argument list, and never
    // in the log.
    EXPECT_THAT(cluster.ps_snapshots(), HasSubstr("initdb"));
    EXPECT_THAT(cluster.ps_snapshots(), Not(HasSubstr(config->password)));
    // The server is still running here, so its command line is part of this listing. Finding
    // "postgres" first shows the listing is not empty, which would let the password check below
    // pass without testing anything.
    EXPECT_THAT(ps_now(), HasSubstr("postgres"));
    EXPECT_THAT(ps_now(), Not(HasSubstr(config->password)));
    EXPECT_THAT(read_file(cluster.resources / "pgsql" / postgres::kPlatformFolder / "calls.log"),
                Not(HasSubstr(config->password)));
    EXPECT_THAT(log, Not(HasSubstr(config->password)));
}

TEST_F(ClusterTest, StopTwiceIsHarmlessAndTheNextLaunchStartsTheSameCluster) {
    auto& first = cluster.new_app();
    auto config = cluster.start(first);
    ASSERT_TRUE(config) << config.error();
    auto state = first.state<postgres::PostgresState>();
    ASSERT_NE(state, nullptr);
    state->stop();
    EXPECT_FALSE(postgres::is_postgres_responding(cluster.port));
    state->stop();
    EXPECT_FALSE(std::filesystem::exists(cluster.postmaster_pid()));

    // Counted after both stops, so whatever they may have logged is excluded and the difference
    // belongs to the second launch alone.
    std::size_t before = cluster.calls().size();
    auto& second = cluster.new_app();
    auto again = cluster.start(second);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *config);
    auto calls = cluster.calls();
    // One further call means that neither initdb nor createdb ran again: the existing data
    // directory was enough.
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_THAT(calls.back(), StartsWith("pg_ctl start "));
    EXPECT_EQ(cluster.query(*again, "SELECT count(*) FROM fixture_marker"), "1");
    // Pinned blocks are found by their markers and not added twice.
    std::string conf = read_file(cluster.postgresql_conf());
    EXPECT_EQ(count(conf, postgres::kLoopbackMarker), 1u);
    EXPECT_EQ(count(conf, postgres::kTimezoneMarker), 1u);
}

TEST_F(ClusterTest, AServerLeftRunningIsReusedWithoutRunningAnyProgram) {
    auto& first = cluster.new_app();
    auto config = cluster.start(first);
    ASSERT_TRUE(config) << config.error();
    EXPECT_TRUE(postgres::cluster_lock_in_use(cluster.postmaster_pid()));
    // Kept for comparison after the second launch. An unchanged call count shows that no wrapped
    // program ran, and an unchanged pid shows that the server was not replaced.
    pid_t server = cluster.server_pid();

    std::size_t before = cluster.calls().size();
    auto& second = cluster.new_app();
    auto again = cluster.start(second);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *config);
    EXPECT_EQ(cluster.calls().size(), before);
    EXPECT_EQ(cluster.server_pid(), server);
    // The second app gets its state object even though it did not launch the server itself.
    EXPECT_NE(second.state<postgres::PostgresState>(), nullptr);
    EXPECT_THAT(read_file(cluster.log_path()),
                HasSubstr("[vost-pg] Port already live — reusing stale instance.\n"));
}

TEST_F(ClusterTest, AKilledServersStaleLockFileIsRemoved) {
    auto& first = cluster.new_app();
    auto config = cluster.start(first);
    ASSERT_TRUE(config) << config.error();
    pid_t server = cluster.server_pid();
    ASSERT_GT(server, 0);
    // SIGKILL cannot be handled, so the server has no chance to delete its lock file as it does in
    // an orderly stop.
    ASSERT_EQ(::kill(server, SIGKILL), 0);
    // The server's helpers notice its death on their own; until they are gone the lock holds.
    ASSERT_TRUE(
        eventually([&] { return !postgres::cluster_lock_in_use(cluster.postmaster_pid()); }));
    ASSERT_TRUE(eventually([&] { return !postgres::is_postgres_responding(cluster.port); }));
    // Confirms the situation under test: the lock file is still there with nobody behind it.
    // Without the file, the next start would be an ordinary one and prove nothing.
    ASSERT_TRUE(std::filesystem::exists(cluster.postmaster_pid()));

    auto& second = cluster.new_app();
    auto again = cluster.start(second);
    ASSERT_TRUE(again) << again.error() << "\n" << read_file(cluster.log_path());
    EXPECT_NE(cluster.server_pid(), server);
    // The row written before the kill is still there, so the second launch recovered the old
    // cluster instead of making a new one.
    EXPECT_EQ(cluster.query(*again, "SELECT count(*) FROM fixture_marker"), "1");
}

TEST_F(ClusterTest, ALockFileNamingAnotherProgramIsStale) {
    auto& first = cluster.new_app();
    auto config = cluster.start(first);
    ASSERT_TRUE(config) << config.error();
    first.state<postgres::PostgresState>()->stop();
    // After a restart of the computer the recorded number may belong to any program: here, this
    // test's own process.
    write_file(cluster.postmaster_pid(),
               fmt::format("{}\n{}\n", ::getpid(), cluster.data_dir().string()));
    // The recorded pid belongs to a live process, so a test for existence alone would report the
    // lock as held. The answer has to depend on what that process is.
    EXPECT_FALSE(postgres::cluster_lock_in_use(cluster.postmaster_pid()));

    auto& second = cluster.new_app();
    auto again = cluster.start(second);
    ASSERT_TRUE(again) << again.error();
    EXPECT_NE(cluster.server_pid(), ::getpid());
    EXPECT_TRUE(postgres::is_postgres_responding(cluster.port));
}

TEST_F(ClusterTest, APortHeldByAnotherProgramIsNotTakenForTheServer) {
    auto& first = cluster.new_app();
    auto config = cluster.start(first);
    ASSERT_TRUE(config) << config.error();
    first.state<postgres::PostgresState>()->stop();

    // The port can be taken because the server was stopped just above. This listener accepts TCP
    // connections into its backlog but does not answer, so a successful connect alone does not
    // prove that PostgreSQL is there.
    PortSquatter squatter(cluster.port);
    ASSERT_TRUE(squatter.ok());
    std::size_t before = cluster.calls().size();
    auto& second = cluster.new_app();
    auto refused = cluster.start(second);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              fmt::format(
                  "Port {} is already in use by a program Brenvika did not start, so PostgreSQL "
                  "cannot be started safely. Close that program or restart the computer, then open "
                  "Brenvika again.",
                  cluster.port));
    // No further call was logged, so the refusal came before pg_ctl was tried. With a new cluster
    // the same conflict surfaces later, as the PortTaken case shows.
    EXPECT_EQ(cluster.calls().size(), before);
    EXPECT_EQ(second.state<postgres::PostgresState>(), nullptr);

    // A server named by DATABASE_URL is the user's choice and is used as found.
    auto options = cluster.options();
    // The squatter still holds the port, so this start succeeds although nothing that speaks
    // PostgreSQL is listening behind the given address.
    options.database_url = config->to_dsn();
    auto& third = cluster.new_app();
    auto named = postgres::manager::start(third, options);
    ASSERT_TRUE(named) << named.error();
    EXPECT_EQ(named->password, config->password);
}

// One way to make a new cluster fail after initdb. break_it runs before the first launch and
// mend_it before the second. The squatter is passed by reference to its owner in the test, so it
// outlives break_it and mend_it can release it. error_start is a function because its text may
// need the port, which is known only once the cluster exists.
struct SetupFailure {
    const char* name;
    std::function<void(TestCluster&, std::unique_ptr<PortSquatter>&)> break_it;
    std::function<std::string(const TestCluster&)> error_start;
    std::function<void(TestCluster&, std::unique_ptr<PortSquatter>&)> mend_it;
};

// gtest finds this overload by argument-dependent lookup and uses it to describe the parameter in
// its output; without it the object would be printed as raw bytes.
void PrintTo(const SetupFailure& c, std::ostream* os) {
    *os << c.name;
}

// Works on its own copy, so the password, port and other fields carry over and the caller's
// configuration stays as it was.
DbConfig with_name(DbConfig config, std::string name) {
    config.name = std::move(name);
    return config;
}

class SetupFailureTest : public ::testing::TestWithParam<SetupFailure> {
  protected:
    TestCluster cluster{pg_sandbox().base, TestCluster::real_bin_dir(), fixture("schema-ok.sql")};
};

// After initdb, any failed step leaves a cluster that later launches would only start, never
// finish: it is removed, db.conf stays, and the next launch makes it again.
TEST_P(SetupFailureTest, AFailedStepAfterInitdbDiscardsTheNewCluster) {
    const SetupFailure& c = GetParam();
    std::unique_ptr<PortSquatter> squatter;
    c.break_it(cluster, squatter);

    auto& app = cluster.new_app();
    auto failed = cluster.start(app);
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.error(), StartsWith(c.error_start(cluster)));
    EXPECT_EQ(app.state<postgres::PostgresState>(), nullptr);
    // initdb writes PG_VERSION into each data directory it makes, so its absence shows that no
    // cluster is left for a later launch to mistake for a finished one.
    EXPECT_FALSE(std::filesystem::exists(cluster.data_dir() / "PG_VERSION"));
    EXPECT_FALSE(postgres::cluster_lock_in_use(cluster.postmaster_pid()));
    EXPECT_THAT(read_file(cluster.log_path()), HasSubstr("Unfinished new cluster removed"));
    // Read before mend_it, which may rewrite db.conf, so that the password can be compared with
    // the one the second launch uses.
    auto kept = db_config::load_from(std::nullopt, cluster.app_data / "db.conf");
    ASSERT_TRUE(kept && *kept);

    c.mend_it(cluster, squatter);
    auto& next = cluster.new_app();
    auto config = cluster.start(next);
    ASSERT_TRUE(config) << config.error();
    // An equal password shows that the second launch built its cluster from the kept db.conf
    // instead of generating new credentials.
    EXPECT_EQ(config->password, (*kept)->password);
    EXPECT_EQ(cluster.query(*config, "SELECT count(*) FROM fixture_marker"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupFailureTest,
    ::testing::Values(
        SetupFailure{
            "PortTaken",
            [](TestCluster& c, auto& squatter) {
                squatter = std::make_unique<PortSquatter>(c.port);
                // ASSERT returns from this lambda alone, so the test body would carry on after a
                // failure here, with the failure recorded.
                ASSERT_TRUE(squatter->ok());
            },
            [](const TestCluster& c) {
                return fmt::format(
                    "PostgreSQL failed to start (pg_ctl exit: 1). Check that port {} is free.",
                    c.port);
            },
            [](TestCluster&, auto& squatter) { squatter.reset(); }},
        SetupFailure{"MigrationFails",
                     [](TestCluster& c, auto&) { c.use_schema(fixture("schema-fails.sql")); },
                     [](const TestCluster&) {
                         // The message joins the migration's name, with .sql added, to the
                         // server's own error text, so this case also fixes the language in which
                         // the server reports.
                         return std::string(
                             "The database schema could not be made: migration 001_fixture.sql "
                             "failed: ERROR:  relation \"no_such_table\" does not exist");
                     },
                     [](TestCluster& c, auto&) { c.use_schema(fixture("schema-ok.sql")); }},
        SetupFailure{"CreatedbFails",
                     [](TestCluster& c, auto&) {
                         // The maintenance database exists already, so createdb refuses it.
                         c.write_db_conf(with_name(db_config::new_config(c.port), "postgres"));
                     },
                     [](const TestCluster&) {
                         return std::string(
                             "createdb exited with status 1. postgres.log has details.\nSummary: ");
                     },
                     [](TestCluster& c, auto&) {
                         // The stored configuration is changed rather than replaced: the test
                         // later expects the password from the failed launch, and a fresh
                         // new_config() would not be tied to it.
                         auto old = db_config::load_from(std::nullopt, c.app_data / "db.conf");
                         c.write_db_conf(with_name(**old, "vost"));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClusterTest, AFailingInitdbReportsItsLastErrorLineAndLeavesNoPasswordFile) {
    DbConfig config = db_config::new_config(cluster.port);
    // The configuration is written before the first launch, so start takes this role name from
    // db.conf and initdb itself rejects it.
    config.user = "pg_reserved";  // role names starting with pg_ are refused
    cluster.write_db_conf(config);
    auto& app = cluster.new_app();
    auto failed = cluster.start(app);
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.error(),
                StartsWith("initdb exited with status 1. postgres.log has details.\nSummary: "));
    EXPECT_THAT(failed.error(), HasSubstr("pg_"));
    EXPECT_FALSE(std::filesystem::exists(cluster.app_data / "bootstrap" / "pgpwfile.tmp"));
    EXPECT_THAT(read_file(cluster.log_path()), HasSubstr("=== initdb stderr ===\n"));
    // A single entry shows that the start ended at initdb: neither pg_ctl nor createdb was tried
    // afterwards.
    EXPECT_THAT(cluster.calls(), ElementsAre(StartsWith("initdb ")));
}

TEST_F(ClusterTest, ADataDirectoryThatIsAFileFailsTheStart) {
    std::filesystem::create_directories(cluster.app_data);
    // An ordinary file occupies the path where the data directory belongs, so creating the
    // directory fails before any PostgreSQL program is run.
    write_file(cluster.data_dir(), "not a directory");
    auto& app = cluster.new_app();
    auto failed = cluster.start(app);
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.error(), StartsWith("cannot create pgdata dir: "));
    EXPECT_TRUE(cluster.calls().empty());
}

TEST_F(ClusterTest, AClusterWhoseDbConfIsGoneAsksForRecovery) {
    auto& first = cluster.new_app();
    ASSERT_TRUE(cluster.start(first));
    first.state<postgres::PostgresState>()->stop();
    // The data directory stays, so the cluster still expects the password that was stored in the
    // deleted file.
    std::filesystem::remove(cluster.app_data / "db.conf");

    auto& second = cluster.new_app();
    auto failed = cluster.start(second);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), postgres::missing_password_file_error(
                                  (cluster.app_data / "db.conf").string(), cluster.data_dir()));
    EXPECT_THAT(failed.error(), HasSubstr("cannot be recreated"));
    // A failed start must not leave a new db.conf behind: its password would not match the
    // existing cluster, and the next launch would no longer see that the file is missing.
    EXPECT_FALSE(std::filesystem::exists(cluster.app_data / "db.conf"));
}

TEST_F(ClusterTest, AnOlderDbConfIsUsedAsItIsAndNoted) {
    pgfs::create_directories(cluster.app_data);
    // The file has no pw_source line, which is what sets legacy_shared_password. It names this
    // cluster's port, so the server and the later query meet at the same place.
    write_file(
        cluster.app_data / "db.conf",
        fmt::format("user=vost\npassword=shared-older-secret\nhost=127.0.0.1\nport={}\nname=vost\n",
                    cluster.port));
    auto& app = cluster.new_app();
    auto config = cluster.start(app);
    ASSERT_TRUE(config) << config.error();
    EXPECT_TRUE(config->legacy_shared_password);
    EXPECT_EQ(config->password, "shared-older-secret");
    // No data directory existed before this launch, so the cluster was created with the old
    // password, and the query shows that it is usable with it.
    EXPECT_EQ(cluster.query(*config, "SELECT count(*) FROM fixture_marker"), "1");
    EXPECT_THAT(read_file(cluster.log_path()),
                HasSubstr("[brenvika-pg] NOTE: db.conf has no `pw_source=random` marker"));
}

}  // namespace
}  // namespace vost::testing
