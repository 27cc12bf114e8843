// An update install of a 200 MB package from a feed on loopback: download (streamed to disk),
// signature check, unpack and folder swap, measured for the growth of the process's peak
// resident memory and for the rate of progress events the page receives.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "shell/update/support.hpp"
#include "shell/update/updater.hpp"
#include "support/recording_frontend.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vost::testing::MinisignKey;
using vost::testing::TempDir;

// Runs the updater against an HTTP server inside the benchmark's own process and reports memory,
// event and time counters. The package and both of its signatures are made on the first call of
// feed() and shared by the runs, which differ in progress interval and signature form. Each run
// sets the signature to be served, makes a fresh install folder, resets the peak count, installs,
// and then reads the counters. Server and installer share one process, so the server's buffers
// count towards the measured memory.
constexpr std::size_t kPackageBytes = 200u * 1024u * 1024u;

// For a line such as "VmRSS:   1234 kB", stoul skips the blanks after the field name and stops at
// the unit, giving 1234. An absent field gives 0.
std::size_t status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(field))
            return std::stoul(line.substr(std::string_view(field).size()));
    return 0;
}

// Starts the peak-memory count over from the current size.
void reset_peak() {
    // Writing 5 makes Linux set VmHWM back to the present resident size; otherwise the peak would
    // still cover whatever ran earlier in the process.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The package, its signatures and a feed serving it, made once.
struct Feed {
    // Declared first so that it is destroyed last, after the server that reads from it.
    TempDir dir{"vost-update-bench-"};
    MinisignKey key = MinisignKey::generate(dir.path(), "bench");
    fs::path package = dir / "package.tar.gz";
    std::string prehashed;
    std::string legacy;
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::string signature;

    Feed() {
        fs::path staging = dir / "staging";
        vost::testing::write_file(staging / "vost-install.json",
                                  R"({"package": "vost-desktop", "version": "0.2.62"})");
        {
            // Random bytes: the package stays as large as its content.
            fs::create_directories(staging / "bin");
            std::ofstream out(staging / "bin/vost-desktop", std::ios::binary);
            // 2^18 words of 4 bytes make a 1 MiB block, so 200 writes reach kPackageBytes exactly.
            // x carries on from one block to the next, so the blocks differ.
            std::vector<std::uint32_t> block(1 << 18);
            std::uint32_t x = 12345;
            for (std::size_t written = 0; written < kPackageBytes; written += block.size() * 4) {
                for (auto& word : block)
                    word = x = x * 1664525u + 1013904223u;
                out.write(reinterpret_cast<const char*>(block.data()), block.size() * 4);
            }
        }
        fs::permissions(staging / "bin/vost-desktop", fs::perms::owner_all);
        vost::testing::run({"tar", "-I", "gzip -1", "-cf", package, "-C", staging, "."});
        fs::remove_all(staging);
        prehashed = key.sign(package, "bench");
        legacy = key.sign(package, "bench", true);

        // The answer is built per request because port is set only after this registration and
        // signature changes between runs. dump() quotes and escapes the signature for JSON.
        server.Get("/latest-online.json", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                fmt::format(
                    R"({{"version": "0.2.62", "packages": {{"linux-x86_64": {{"url": "http://127.0.0.1:{}/p", "signature": {}}}}}}})",
                    port, vost::platform::Json(signature).dump()),
                "application/json");
        });
        server.Get("/p", [this](const httplib::Request&, httplib::Response& res) {
            // The provider runs after this handler has returned and must be copyable, which a
            // stream is not, hence the shared pointer.
            auto in = std::make_shared<std::ifstream>(package, std::ios::binary);
            res.set_content_provider(
                fs::file_size(package), "application/octet-stream",
                [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // The server asks again with a higher offset until the full size is sent. The
                    // 256 KiB cap keeps the sender's share of the peak small: 200 MiB leaves in
                    // about 800 pieces.
                    std::vector<char> buffer(std::min<std::size_t>(length, 256 * 1024));
                    in->seekg(static_cast<std::streamoff>(offset));
                    in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                    return sink.write(buffer.data(), static_cast<std::size_t>(in->gcount()));
                });
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~Feed() {
        // stop() makes listen_after_bind return, without which join() would wait forever.
        server.stop();
        thread.join();
    }
};

Feed& feed() {
    static Feed instance;
    return instance;
}

// state.range(0): progress interval in ms (0: one event per received chunk);
// state.range(1): 1 for the legacy signature form.
void BM_InstallFromLoopbackFeed(benchmark::State& state) {
    auto& f = feed();
    f.signature = state.range(1) ? f.legacy : f.prehashed;
    TempDir home("vost-update-bench-home-");
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    auto program = vost::testing::make_install_folder(home / "opt/Brenvika", "0.2.61", "old");
    auto config = vost::testing::test_app_config();
    config.updater.endpoints = {fmt::format("http://127.0.0.1:{}/latest-online.json", f.port)};
    config.updater.public_key = f.key.setting();
    vost::updater::UpdaterOptions options;
    options.progress_interval = std::chrono::milliseconds(state.range(0));
    vost::updater::InstallEnvironment environment{program, [] {}};

    double growth_mib = 0;
    double events = 0;
    double seconds = 0;  // until the download finished
    double total_seconds = 0;
    for (auto _ : state) {
        auto frontend = std::make_shared<vost::testing::RecordingFrontend>();
        auto app = vost::platform::AppHandle::create(config, frontend);
        std::size_t before = status_kib("VmRSS:");
        reset_peak();
        auto started = std::chrono::steady_clock::now();
        // Shared with the listener, so the promise lives as long as the app may still call it.
        auto finished = std::make_shared<std::promise<std::chrono::steady_clock::time_point>>();
        app.listen("app-update-download-finished", [finished](const vost::platform::Json&) {
            finished->set_value(std::chrono::steady_clock::now());
        });
        auto installed = vost::updater::install_app_update(app, options, environment);
        total_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!installed) {
            state.SkipWithError(installed.error().c_str());
            return;
        }
        // Read only after a successful install: get() blocks until the download event has fired.
        seconds = std::chrono::duration<double>(finished->get_future().get() - started).count();
        // Both values are in KiB, so a peak 20480 above the starting size gives 20.0 MiB.
        growth_mib = static_cast<double>(status_kib("VmHWM:") - before) / 1024.0;
        frontend->drain();
        events = static_cast<double>(frontend->emitted("app-update-download-progress").size());
    }
    state.counters["package_MiB"] =
        static_cast<double>(fs::file_size(f.package)) / (1024.0 * 1024.0);
    state.counters["peak_rss_growth_MiB"] = growth_mib;
    state.counters["progress_events"] = events;
    // Divides by the download time alone: 40 events in a 2 s download give 20 per second, even if
    // the install takes 5 s.
    state.counters["events_per_s"] = events / seconds;
    state.counters["download_s"] = seconds;
    state.counters["install_s"] = total_seconds;
}
// One iteration, because the install folder is made outside the loop and a second pass would start
// from the replaced one. Wall time is used since much of the work is waiting and other threads.
BENCHMARK(BM_InstallFromLoopbackFeed)
    ->ArgNames({"interval_ms", "legacy"})
    ->Args({100, 0})
    ->Args({0, 0})
    ->Args({100, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
