// Goals: "backend-ready" under 3.5 s after the start of a first run (new cluster), under 1 s on
// a warm start (the cluster exists and is stopped). The start-up thread runs as in the host,
// with a real cluster and the real API service on free ports.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "backend/postgres/manager.hpp"
#include "backend/startup.hpp"
#include "lib.hpp"
#include "support/net.hpp"
#include "support/recording_frontend.hpp"
#include "support/unprivileged_sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vost;

// Times a whole start of the services, from the launch of the start-up thread to its ready event.
// main first fills the state that all runs share, the PostgreSQL program folder and the sandbox,
// and then starts the benchmarks. run creates Install objects and calls launch, which polls a
// recording frontend for the event and stops the services again. The two cases differ in the life
// of the Install: a new one for each iteration, or one that has been launched once, unmeasured,
// before the loop.
struct Shared {
    testing::Sandbox sandbox;
    fs::path pg_bin;
};

Shared& shared() {
    static Shared s;
    return s;
}

// One installation with ports of its own; every launch is a new application over it.
class Install {
  public:
    Install() {
        // mkdtemp writes the generated name over the X characters, so it needs a writable string.
        std::string pattern = (shared().sandbox.base / "bench-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        fs::path bin = root_ / "resources" / "pgsql" / postgres::kPlatformFolder / "bin";
        fs::create_directories(bin.parent_path());
        // A link gives each installation the expected folder layout without copying the programs.
        fs::create_directory_symlink(shared().pg_bin, bin);
        ::setenv("XDG_DATA_HOME", (root_ / "data-home").c_str(), 1);
    }
    ~Install() {
        // remove_all deletes the link to the programs, not the folder it points to. The error code
        // keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Seconds from the start of the start-up thread to "backend-ready"; services stopped after.
    std::optional<double> launch(std::string& error) {
        auto frontend = std::make_shared<testing::RecordingFrontend>();
        auto app = platform::AppHandle::create(testing::test_app_config(), frontend);
        app.manage(std::make_shared<StartupState>());
        StartupOptions options;
        postgres::ClusterOptions cluster;
        cluster.resource_dir = root_ / "resources";
        cluster.app_data_dir = *app.app_data_dir();
        if (auto log = logging::postgres_log_path(app))
            cluster.log_path = *log;
        cluster.server_port = pg_port_;
        options.cluster = cluster;
        options.sidecar = sidecar::resolve_options(app);
        options.sidecar->executable_dir = fs::path(BRENVIKA_API_EXE).parent_path();
        options.sidecar->port = api_port_;
        // The wait has to watch the same port that the sidecar was given above.
        options.wait.port = api_port_;
        options.verbose = false;

        // The clock starts once the application and its options are ready, so preparing them is
        // not counted.
        auto t0 = std::chrono::steady_clock::now();
        start_startup_thread(app, {generate_secret(), generate_secret()}, options);
        bool ready = false;
        // Ends on the ready event, on a reported error or after 60 s. The 1 ms sleep limits how
        // finely the moment of readiness is seen, which is little beside starts of a second or
        // more.
        while (!ready && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(60)) {
            ready = !frontend->emitted("backend-ready").empty();
            if (!frontend->emitted("startup-error").empty())
                break;
            if (!ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Captured before the services are stopped, so the text describes the start and not the
        // shutdown.
        if (!ready)
            error = to_json(app.state<StartupState>()->get()).dump();
        // Runs after a failed start too, and after the time was taken. A warm launch relies on it,
        // since it has to find the cluster stopped.
        shutdown_services(app);
        if (!ready)
            return std::nullopt;
        return seconds;
    }

  private:
    fs::path root_;
    // Chosen once per Install, so repeated warm launches use the same two ports.
    std::uint16_t pg_port_ = static_cast<std::uint16_t>(testing::free_port());
    std::uint16_t api_port_ = static_cast<std::uint16_t>(testing::free_port());
};

void run(benchmark::State& state, bool warm) {
    std::unique_ptr<Install> install;
    std::string error;
    if (warm) {
        install = std::make_unique<Install>();
        // This launch creates the cluster that the measured ones find; its time is dropped.
        if (!install->launch(error)) {
            state.SkipWithError(("the first run failed: " + error).c_str());
            return;
        }
    }
    for (auto _ : state) {
        if (!warm)
            install = std::make_unique<Install>();
        auto seconds = install->launch(error);
        if (!seconds) {
            state.SkipWithError(error.c_str());
            break;
        }
        // Only the time from launch is reported, so creating and removing the Install does not
        // count.
        state.SetIterationTime(*seconds);
        if (!warm)
            install.reset();
    }
}

void BM_FirstRunToBackendReady(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_FirstRunToBackendReady)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_WarmStartToBackendReady(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_WarmStartToBackendReady)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    std::error_code ec;
    // canonical fails if the folder does not exist, which makes the check below sufficient. It
    // also yields an absolute path, which the links need: a relative target would be resolved from
    // the link's own folder.
    shared().pg_bin =
        fs::canonical(fs::path(VOST_SOURCE_DIR) / "pgsql" / postgres::kPlatformFolder / "bin", ec);
    if (ec) {
        std::fprintf(stderr, "no PostgreSQL programs: %s\n", ec.message().c_str());
        return 1;
    }
    ::unsetenv("DATABASE_URL");
    auto entered = testing::enter_unprivileged_sandbox(
        fs::path(VOST_SOURCE_DIR) / "scripts" / "ensure-test-user",
        fs::path(VOST_TEST_DATA) / "postgres");
    if (!entered) {
        std::fprintf(stderr, "%s\n", entered.error().c_str());
        return 1;
    }
    shared().sandbox = *entered;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // By now run has destroyed its Install objects, so nothing still uses the folders under base.
    fs::remove_all(shared().sandbox.base, ec);
    return 0;
}
