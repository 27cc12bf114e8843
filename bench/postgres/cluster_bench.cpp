// Goals: a first launch ready (cluster created, started, database and schema in place) in under
// 3 s; a warm start of an existing cluster in under 0.5 s.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "backend/postgres/cluster_fixture.hpp"
#include "support/unprivileged_sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using vost::testing::TestCluster;

// Times three things on a real PostgreSQL cluster: creating and starting it, starting it again,
// and stopping it. Each benchmark builds a `TestCluster` under the sandbox's base folder and
// reports only the span it clocked itself. main has to set the programs' folder and assign this
// object before any benchmark runs, since until then it is merely default-constructed.
vost::testing::Sandbox& sandbox() {
    static vost::testing::Sandbox s;
    return s;
}

// Follows `sandbox()`, so the path is right only once main has entered the sandbox.
fs::path schema() {
    return sandbox().fixtures / "schema-ok.sql";
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FirstLaunch(benchmark::State& state) {
    for (auto _ : state) {
        // A new cluster for each iteration makes every start a first one; building and removing
        // the fixture stays outside the timed span.
        TestCluster cluster(sandbox().base, TestCluster::real_bin_dir(), schema(),
                            TestCluster::Programs::Direct);
        auto& app = cluster.new_app();
        auto t0 = std::chrono::steady_clock::now();
        auto config = cluster.start(app);
        state.SetIterationTime(seconds_since(t0));
        if (!config) {
            state.SkipWithError(config.error().c_str());
            break;
        }
    }
}
// With manual time the library sees only what SetIterationTime reports, so the count is fixed
// rather than grown to fill a minimum time that leaves out the untimed set-up.
BENCHMARK(BM_FirstLaunch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_WarmStart(benchmark::State& state) {
    TestCluster cluster(sandbox().base, TestCluster::real_bin_dir(), schema(),
                        TestCluster::Programs::Direct);
    {
        // This start is not timed: it creates the data that the starts in the loop then find in
        // place.
        auto& app = cluster.new_app();
        if (!cluster.start(app)) {
            state.SkipWithError("the cluster could not be created");
            return;
        }
    }
    cluster.apps.clear();  // stops the server
    for (auto _ : state) {
        auto& app = cluster.new_app();
        auto t0 = std::chrono::steady_clock::now();
        auto config = cluster.start(app);
        state.SetIterationTime(seconds_since(t0));
        if (!config) {
            state.SkipWithError(config.error().c_str());
            break;
        }
        // Stops the server again, so that the next iteration has a server to start.
        cluster.apps.clear();
    }
}
BENCHMARK(BM_WarmStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// One cluster serves all iterations. The first start also creates it, but that doesn't show, as
// the clock runs only around `stop()`.
void BM_StopServer(benchmark::State& state) {
    TestCluster cluster(sandbox().base, TestCluster::real_bin_dir(), schema(),
                        TestCluster::Programs::Direct);
    for (auto _ : state) {
        auto& app = cluster.new_app();
        if (!cluster.start(app)) {
            state.SkipWithError("the cluster could not be started");
            break;
        }
        auto pg = app.state<vost::postgres::PostgresState>();
        auto t0 = std::chrono::steady_clock::now();
        pg->stop();
        state.SetIterationTime(seconds_since(t0));
        cluster.apps.clear();
    }
}
BENCHMARK(BM_StopServer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    std::error_code ec;
    TestCluster::real_bin_dir() = fs::canonical(
        fs::path(VOST_SOURCE_DIR) / "pgsql" / vost::postgres::kPlatformFolder / "bin", ec);
    // `canonical` reports an error for a folder that doesn't exist, so absent programs are noticed
    // here and not in the first benchmark.
    if (ec) {
        std::fprintf(stderr, "no PostgreSQL programs: %s\n", ec.message().c_str());
        return 1;
    }
    // PostgreSQL refuses to run its server as root, so the benchmarks must come after this step.
    auto entered = vost::testing::enter_unprivileged_sandbox(
        fs::path(VOST_SOURCE_DIR) / "scripts" / "ensure-test-user",
        fs::path(VOST_TEST_DATA) / "postgres");
    if (!entered) {
        std::fprintf(stderr, "%s\n", entered.error().c_str());
        return 1;
    }
    sandbox() = *entered;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With an error code passed, a failed removal doesn't throw and doesn't change the exit
    // status.
    fs::remove_all(sandbox().base, ec);
    return 0;
}
