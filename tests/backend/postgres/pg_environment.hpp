#pragma once
// Before the first test: the unprivileged sandbox (see unprivileged_sandbox.hpp) and the real
// PostgreSQL programs, found through the repository's own resource link.

#include <gtest/gtest.h>

#include "backend/postgres/cluster_fixture.hpp"
#include "support/unprivileged_sandbox.hpp"

namespace vost::testing {

inline Sandbox& pg_sandbox() {
    static Sandbox sandbox;
    return sandbox;
}

class PgEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // Resolved while this process may still read the checkout.
        std::error_code ec;
        TestCluster::real_bin_dir() = std::filesystem::canonical(
            std::filesystem::path(VOST_SOURCE_DIR) / "pgsql" / postgres::kPlatformFolder / "bin",
            ec);
        ASSERT_FALSE(ec) << "pgsql/" << postgres::kPlatformFolder << "/bin: " << ec.message();
        auto sandbox = enter_unprivileged_sandbox(
            std::filesystem::path(VOST_SOURCE_DIR) / "scripts" / "ensure-test-user",
            std::filesystem::path(VOST_TEST_DATA) / "postgres");
        ASSERT_TRUE(sandbox) << sandbox.error();
        pg_sandbox() = *sandbox;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(pg_sandbox().base, ec);
    }
};

inline std::filesystem::path fixture(const char* name) {
    return pg_sandbox().fixtures / name;
}

}  // namespace vost::testing
