// The schema migrations against a real PostgreSQL cluster (run as vosttest): the schema they make
// from an empty database and from one made by the schema script that came before them, a second
// run, a failing migration, two runners at once, databases they refuse, and the service's start.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <pqxx/pqxx>

#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>

#include "db/migrations.hpp"
#include "support/api_server.hpp"
#include "support/child_process.hpp"
#include "support/files.hpp"
#include "support/net.hpp"
#include "support/pg_cluster.hpp"

namespace brenvika::db {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using vost::testing::PgCluster;
using vost::testing::read_file;

// Keeps the order of builtin_migrations, because the tests compare it with the list migrate
// returns, element by element.
std::vector<std::string> builtin_names() {
    std::vector<std::string> names;
    for (const auto& m : builtin_migrations())
        names.emplace_back(m.name);
    return names;
}

// One PostgreSQL cluster serves the whole suite. Tests reach it through connection strings, and
// the helpers open a connection of their own for each call.
class Migrations : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        auto pg = PgCluster::start(vost::testing::free_port(), BRENVIKA_API_EXE);
        ASSERT_TRUE(pg) << pg.error();
        // release() hands the cluster over to the raw static pointer, so from here
        // TearDownTestSuite has to delete it. If the start failed, the pointer is still null and
        // that delete does nothing.
        cluster_ = std::move(*pg).release();
    }
    static void TearDownTestSuite() {
        delete cluster_;
        cluster_ = nullptr;
    }

    // A new empty database in the cluster; its connection string.
    std::string new_database() {
        const auto name = fmt::format("m{}", ++databases_);
        execute(cluster_->dsn(), "CREATE DATABASE " + name);
        auto dsn = cluster_->dsn();
        // Swaps the database part of the connection string: with the name m1, "/vost?" becomes
        // "/m1?" and the options after it stay. The search runs from the end, so an earlier match
        // is left alone. The cluster's string must contain "/vost?", or replace throws
        // std::out_of_range.
        const auto at = dsn.rfind("/vost?");
        return dsn.replace(at, 6, "/" + name + "?");
    }

    // Uses a nontransaction because PostgreSQL refuses CREATE DATABASE inside a transaction block.
    // Failing SQL throws, which gtest reports as a failure of the test.
    static void execute(const std::string& dsn, const std::string& sql) {
        pqxx::connection conn(dsn);
        pqxx::nontransaction(conn).exec(sql);
    }

    // The first column of every row, joined by commas.
    static std::string values(const std::string& dsn, const std::string& query) {
        // Two rows 1 and 2 give "1,2", and no rows give an empty string. A null is written out as
        // NULL, so it cannot pass for an empty text.
        pqxx::connection conn(dsn);
        pqxx::nontransaction tx(conn);
        std::string out;
        for (const auto& row : tx.exec(query))
            out +=
                (out.empty() ? "" : ",") + std::string(row[0].is_null() ? "NULL" : row[0].c_str());
        return out;
    }

    // applied_at is part of each entry, so a row that was deleted and written again shows up even
    // when its version and name are the same.
    static std::string recorded(const std::string& dsn) {
        return values(dsn,
                      "SELECT version || ' ' || name || ' ' || applied_at FROM schema_version "
                      "ORDER BY version");
    }

    // pg_dump --schema-only, by the PostgreSQL programs the app ships.
    static std::string schema_of(const std::string& dsn) {
        // pg_dump otherwise puts a random key into its \restrict lines, and two dumps of the same
        // schema would differ. The fixed key makes dumps comparable as plain text.
        auto dump =
            vost::testing::run_capture({std::string(VOST_SOURCE_DIR) + "/pgsql/linux/bin/pg_dump",
                                        "--schema-only", "--restrict-key=schema", dsn});
        // EXPECT is needed here, since ASSERT works only in functions that return void. Two failed
        // dumps would compare equal as empty strings, but by then this line has already failed the
        // test.
        EXPECT_TRUE(dump && dump->exit_code == 0) << (dump ? dump->output : dump.error());
        return dump ? dump->output : std::string();
    }

    inline static PgCluster* cluster_ = nullptr;
    int databases_ = 0;
};

TEST_F(Migrations, EmptyAndLegacyScriptDatabasesEndInTheSameSchema) {
    const auto fresh = new_database();
    auto applied = migrate(fresh);
    ASSERT_TRUE(applied) << applied.error();
    EXPECT_EQ(*applied, builtin_names());

    // The script applied by every road before numbered migrations, with a customer's data.
    const auto legacy = new_database();
    execute(legacy,
            read_file(std::filesystem::path(VOST_TEST_DATA) / "migrations" / "legacy-init-db.sql"));
    execute(legacy, "INSERT INTO companies (name) VALUES ('Eski Kuyumcu')");
    // Read before migrate runs, so the later comparison shows that the row for version 1 kept its
    // time and was not written anew.
    const auto made_at = values(legacy, "SELECT min(applied_at) FROM schema_version");

    applied = migrate(legacy);
    ASSERT_TRUE(applied) << applied.error();
    // On the legacy database the expected list is the built-in one without its first entry.
    auto after_first = builtin_names();
    after_first.erase(after_first.begin());
    EXPECT_EQ(*applied, after_first) << "001 is taken as applied, not run again";

    // The whole dump text is compared, so even a different column order between the two roads
    // would fail.
    EXPECT_EQ(schema_of(legacy), schema_of(fresh));
    EXPECT_EQ(values(legacy, "SELECT name FROM companies"), "Eski Kuyumcu");
    EXPECT_EQ(values(legacy, "SELECT applied_at FROM schema_version WHERE version = 1"), made_at);
    EXPECT_EQ(values(legacy, "SELECT name FROM schema_version ORDER BY version"),
              values(fresh, "SELECT name FROM schema_version ORDER BY version"));
}

TEST_F(Migrations, ASecondRunChangesNothing) {
    for (const bool from_legacy : {false, true}) {
        SCOPED_TRACE(from_legacy ? "from the legacy script" : "from empty");
        const auto dsn = new_database();
        if (from_legacy)
            execute(dsn, read_file(std::filesystem::path(VOST_TEST_DATA) / "migrations" /
                                   "legacy-init-db.sql"));
        ASSERT_TRUE(migrate(dsn));
        const auto schema = schema_of(dsn);
        // Both snapshots are taken after the first run. The second run must return an empty list
        // and leave the schema and the recorded times as they are here.
        const auto book = recorded(dsn);

        const auto again = migrate(dsn);
        ASSERT_TRUE(again) << again.error();
        EXPECT_THAT(*again, IsEmpty());
        EXPECT_EQ(schema_of(dsn), schema);
        EXPECT_EQ(recorded(dsn), book);
    }
}

constexpr Migration kTill[] = {
    {1, "001_till", "CREATE TABLE till (id integer PRIMARY KEY); INSERT INTO till VALUES (1);"}};
// The table is made, then the insert fails: neither may remain.
constexpr Migration kBrokenLedger[] = {
    kTill[0], {2, "002_ledger", "CREATE TABLE ledger (id integer);\nINSERT INTO till VALUES (1);"}};
// Has the number and name of the broken migration without its bad insert, so it can follow a
// failed run on the same database.
constexpr Migration kLedger[] = {kTill[0], {2, "002_ledger", "CREATE TABLE ledger (id integer);"}};

TEST_F(Migrations, AFailingMigrationLeavesTheDatabaseAsItWasAndNamesItsFile) {
    // The yardstick: a database that has only ever seen the first migration.
    const auto before = new_database();
    ASSERT_TRUE(migrate(before, kTill));

    // One run: the first migration stays, committed on its own.
    const auto dsn = new_database();
    // Migration 1 puts id 1 into till, and migration 2 inserts the same id, which breaks the
    // primary key after ledger was created.
    auto failed = migrate(dsn, kBrokenLedger);
    ASSERT_FALSE(failed);
    // The message adds ".sql" to the migration's name and holds the server's error line alone,
    // without the DETAIL line PostgreSQL sends for a duplicate key.
    EXPECT_EQ(failed.error(),
              "migration 002_ledger.sql failed: ERROR:  duplicate key value violates unique "
              "constraint \"till_pkey\"");
    EXPECT_EQ(schema_of(dsn), schema_of(before));
    EXPECT_EQ(values(dsn, "SELECT name FROM schema_version"), "001_till");

    // Mended, it applies.
    auto mended = migrate(dsn, kLedger);
    ASSERT_TRUE(mended) << mended.error();
    // Only the second name may be listed. Running 001_till again would fail, as its table exists.
    EXPECT_THAT(*mended, ElementsAre("002_ledger"));
    EXPECT_EQ(values(dsn, "SELECT to_regclass('ledger')"), "ledger");
}

TEST_F(Migrations, TwoRunnersAtOnceApplyEachMigrationOnce) {
    // Without taking turns the second runner would make the table again or count twice.
    constexpr Migration slow[] = {
        {1, "001_runs",
         "CREATE TABLE runs (migration integer NOT NULL); INSERT INTO runs VALUES (1); "
         "SELECT pg_sleep(0.5);"},
        {2, "002_more_runs", "INSERT INTO runs VALUES (2);"}};
    // The half-second sleep in the first migration keeps it running long enough for the other
    // runner to arrive in the middle of it.
    const auto dsn = new_database();
    // Each thread counts down once and waits, so neither calls migrate before both are ready.
    std::latch go(2);
    // Each thread writes its own element and the elements are read after the joins, so no lock is
    // needed.
    std::expected<std::vector<std::string>, std::string> results[2];
    std::vector<std::thread> runners;
    for (auto& result : results)
        runners.emplace_back([&] {
            go.arrive_and_wait();
            result = migrate(dsn, slow);
        });
    for (auto& runner : runners)
        runner.join();

    std::vector<std::string> applied;
    for (const auto& result : results) {
        // The runner that finds the work done must succeed too, with a shorter or empty list.
        ASSERT_TRUE(result) << result.error();
        applied.insert(applied.end(), result->begin(), result->end());
    }
    // Which runner applies which migration is left to chance, so the two lists are merged and
    // sorted. A migration applied twice would appear twice.
    std::ranges::sort(applied);
    EXPECT_THAT(applied, ElementsAre("001_runs", "002_more_runs"));
    EXPECT_EQ(values(dsn, "SELECT migration FROM runs ORDER BY migration"), "1,2");
}

TEST_F(Migrations, RefusesADatabaseItCannotAccountFor) {
    constexpr Migration other_first[] = {{1, "001_vault", "CREATE TABLE vault (id integer);"}};
    // A case prepares its database either with the migrations in made_by or, when that span is
    // empty, with sql; run is the set then tried on it.
    const struct {
        const char* name;
        std::span<const Migration> made_by;  // empty: made by `sql`
        const char* sql;
        std::span<const Migration> run;
        std::string error;
    } cases[] = {
        {"a database newer than the program", kLedger, "", kTill,
         "the database has migration 002_ledger, which this program does not know"},
        {"another migration under the same number", kTill, "", other_first,
         "the database has migration 001_till where this program has 001_vault"},
        {"an older schema script",
         {},
         R"(
            CREATE TABLE schema_version (version integer PRIMARY KEY,
                                         applied_at timestamptz NOT NULL DEFAULT now());
            INSERT INTO schema_version (version) VALUES (1);)",
         builtin_migrations(),
         "schema_version holds version 1 of the schema script that preceded numbered "
         "migrations; only version 2 can be taken over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dsn = new_database();
        if (c.made_by.empty())
            execute(dsn, c.sql);
        else
            ASSERT_TRUE(migrate(dsn, c.made_by));
        // Taken between preparation and refusal, so the comparison at the end of the loop shows
        // that the refused run left no table behind.
        const auto schema = schema_of(dsn);

        const auto refused = migrate(dsn, c.run);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), c.error);
        EXPECT_EQ(schema_of(dsn), schema);
    }
}

TEST_F(Migrations, TheServiceDoesNotStartOnADatabaseItCannotMigrate) {
    const auto dsn = new_database();
    ASSERT_TRUE(migrate(dsn));
    // The database is fully migrated first, which leaves this one record from a later program as
    // the reason to refuse it.
    execute(dsn, "INSERT INTO schema_version (version, name) VALUES (999, '999_future')");

    vost::testing::ApiServerOptions options;
    options.executable = BRENVIKA_API_EXE;
    options.port = vost::testing::free_port();
    options.database_url = dsn;
    options.jwt_secret = "test-secret-0123456789abcdef0123456789abcdef";
    options.cors_origin = "vost://localhost";
    options.log_path = cluster_->dir() + "/refused-api.log";
    EXPECT_FALSE(vost::testing::ApiServer::start(options));
    // start reports only that the service did not come up. The log shows that the cause was the
    // migration check and not, for example, a taken port.
    EXPECT_THAT(read_file(options.log_path),
                HasSubstr("cannot migrate the database: the database has migration 999_future, "
                          "which this program does not know"));
}

}  // namespace
}  // namespace brenvika::db
