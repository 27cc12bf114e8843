// The entry the start-up thread calls: everything resolved from the application handle and the
// environment, the server on its fixed port 8893.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "backend/postgres/pg_environment.hpp"
#include "shell/logging.hpp"

namespace vost::testing {
namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new PgEnvironment);

TEST(DefaultPort, StartFromTheApplicationHandleServesPort8893) {
    if (postgres::is_postgres_responding(postgres::kServerPort))
        GTEST_SKIP() << "port 8893 is in use on this machine";
    TestCluster cluster{pg_sandbox().base, TestCluster::real_bin_dir(), fixture("schema-ok.sql")};
    ::setenv("XDG_DATA_HOME", (cluster.root / "data-home").c_str(), 1);
    ::setenv("VOST_RESOURCE_DIR", cluster.resources.c_str(), 1);
    ::unsetenv("DATABASE_URL");

    auto& app = cluster.new_app();
    auto app_data = app.app_data_dir();
    ASSERT_TRUE(app_data);
    auto config = postgres::manager::start(app);
    ASSERT_TRUE(config) << config.error();
    auto state = app.state<postgres::PostgresState>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(config->port, 8893);
    EXPECT_EQ(state->data_dir(), *app_data / "pgdata");
    EXPECT_TRUE(postgres::is_postgres_responding(8893));
    EXPECT_EQ(cluster.query(*config, "SHOW port"), "8893");
    auto log = logging::postgres_log_path(app);
    ASSERT_TRUE(log);
    // No options: the service's own migrations.
    EXPECT_THAT(read_file(*log), ::testing::HasSubstr("[vost-pg] Applied migrations: 001_initial"));

    state->stop();
    EXPECT_FALSE(postgres::is_postgres_responding(8893));
}

}  // namespace
}  // namespace vost::testing
