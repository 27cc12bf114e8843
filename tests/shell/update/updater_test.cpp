// The update commands against a feed served on loopback by the test, with packages made by tar
// and signed by Debian's minisign.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "lib.hpp"
#include "scale/baud_scale.hpp"
#include "scale/connection/events.hpp"
#include "scale/protocol/registry.hpp"
#include "scale/service/service.hpp"
#include "scale/transport/serial.hpp"
#include "shell/update/update_attempt.hpp"
#include "shell/update/updater.hpp"
#include "support.hpp"
#include "support/recording_frontend.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vost::platform::AppHandle;
using vost::platform::Json;
using vost::testing::make_install_folder;
using vost::testing::make_package;
using vost::testing::MinisignKey;
using vost::testing::read_file;
using vost::testing::RecordingFrontend;
using vost::testing::TempDir;
using vost::testing::write_file;
using vost::updater::InstallEnvironment;
using vost::updater::UpdaterOptions;

// How the package is served.
enum class Serve {
    Whole,      // with Content-Length, in 64 KiB pieces
    NoLength,   // chunked, no Content-Length
    Truncated,  // announces the whole length, sends half, closes
    Stall,      // sends half, then nothing until the server stops
    Gated,      // sends one piece, then waits for open_gate()
    Trickle,    // 16 KiB every 10 ms
    Missing,    // 404
};

// An HTTP server on a loopback port that plays both the feed and the package host. Tests set what
// it answers from their own thread while httplib's threads handle requests, so the shared fields
// are read and written under mutex_. A setting counts from the next request on; a package response
// already under way keeps its bytes and mode.
class FeedServer {
  public:
    FeedServer() {
        server_.Get("/latest-online.json", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            if (feed_stalls_) {
                // Waiting releases the lock, so the setters still work meanwhile. Nothing is sent
                // until the handler returns, which leaves the client without even a status line.
                wake_.wait(lock, [this] { return stopping_; });
                return;
            }
            if (feed_status_ != 200) {
                res.status = feed_status_;
                return;
            }
            res.set_content(feed_, "application/json");
        });
        server_.Get("/package.tar.gz", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            accept_headers_.push_back(req.get_header_value("Accept"));
            user_agents_.push_back(req.get_header_value("User-Agent"));
            serve(res);
        });
        // Binding before the thread starts means the port is known when the constructor returns,
        // so url() can be used at once. The system picks a free port, which keeps parallel test
        // runs apart.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FeedServer() {
        {
            std::lock_guard lock(mutex_);
            // Handlers and providers that wait must be released before the join: listen_after_bind
            // returns only once httplib's workers have finished, so a stalled response would
            // otherwise hang the destructor. The flag is set under the lock so that no waiter can
            // miss it between its check and its sleep.
            stopping_ = true;
            gate_open_ = true;
        }
        wake_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const {
        // path has to start with a slash, since it follows the port directly.
        return fmt::format("http://127.0.0.1:{}{}", port_, path);
    }

    void set_feed(std::string json, int status = 200) {
        std::lock_guard lock(mutex_);
        // The status is replaced along with the text, so a call without one returns to 200 after
        // an earlier error. It does not undo stall_feed(), which lasts for the server's lifetime.
        feed_ = std::move(json);
        feed_status_ = status;
    }
    void stall_feed() {
        std::lock_guard lock(mutex_);
        feed_stalls_ = true;
    }
    void set_package(std::string bytes, Serve mode) {
        std::lock_guard lock(mutex_);
        // A new string is made instead of changing the old one, because a provider may still be
        // sending from it.
        package_ = std::make_shared<const std::string>(std::move(bytes));
        mode_ = mode;
    }
    void open_gate() {
        {
            std::lock_guard lock(mutex_);
            // The gate stays open from here on, for later Gated downloads as well.
            gate_open_ = true;
        }
        wake_.notify_all();
    }
    std::vector<std::string> accept_headers() {
        std::lock_guard lock(mutex_);
        // Returns a copy, as a worker thread may append to the list once the lock is released.
        return accept_headers_;
    }
    std::vector<std::string> user_agents() {
        std::lock_guard lock(mutex_);
        return user_agents_;
    }

  private:
    // Called with the lock held; the providers run later, without it.
    void serve(httplib::Response& res) {
        // The providers hold this pointer by copy and so do not depend on package_, which the next
        // set_package() replaces.
        auto bytes = package_;
        const std::size_t size = bytes->size();
        // httplib calls a provider again with the advanced offset until the announced size is
        // reached. One call may therefore send less than asked for, and the min keeps the last
        // piece inside the buffer. offset must not exceed the size, or the subtraction wraps
        // around.
        auto piece = [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(bytes->data() + offset, std::min(length, bytes->size() - offset));
        };
        // Takes mutex_ itself, so it may be called from a provider but not from serve(), whose
        // caller already holds it. ready() runs under the lock and can read guarded fields.
        // Stopping ends the wait whatever ready() says.
        auto wait = [this](auto ready) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || ready(); });
        };
        switch (mode_) {
            case Serve::Missing:
                res.status = 404;
                return;
            case Serve::Whole:
                res.set_content_provider(
                    size, "application/octet-stream",
                    [piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        return piece(offset, 64 * 1024, sink);
                    });
                return;
            case Serve::NoLength:
                // Without a length httplib cannot tell where the body ends, so the provider has to
                // call done() once offset reaches the size.
                res.set_chunked_content_provider(
                    "application/octet-stream",
                    [piece, size](std::size_t offset, httplib::DataSink& sink) {
                        if (offset >= size) {
                            sink.done();
                            return true;
                        }
                        return piece(offset, 64 * 1024, sink);
                    });
                return;
            case Serve::Truncated:
                // Returning false makes httplib give up the response although the header promised
                // more. With a size of 1001, the first call sends 500 bytes and the second, at
                // offset 500, returns false.
                res.set_content_provider(
                    size, "application/octet-stream",
                    [piece, size](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        if (offset >= size / 2)
                            return false;
                        return piece(offset, size / 2 - offset, sink);
                    });
                return;
            case Serve::Stall:
                res.set_content_provider(size, "application/octet-stream",
                                         [piece, size, wait, this](std::size_t offset, std::size_t,
                                                                   httplib::DataSink& sink) {
                                             if (offset < size / 2)
                                                 return piece(offset, size / 2 - offset, sink);
                                             // This condition is never true, so only the server's
                                             // stop ends the wait. During a test it is the
                                             // client's stall limit that ends the download.
                                             wait([] { return false; });
                                             return false;
                                         });
                return;
            case Serve::Gated:
                res.set_content_provider(
                    size, "application/octet-stream",
                    [piece, wait, this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        // The first piece goes out freely, so the client can report progress
                        // before it is held up at the second.
                        if (offset > 0)
                            wait([this] { return gate_open_; });
                        return piece(offset, 64 * 1024, sink);
                    });
                return;
            case Serve::Trickle:
                res.set_content_provider(
                    size, "application/octet-stream",
                    [piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                        // The pause comes before each piece, the first included, so a download of
                        // 74 pieces takes at least 740 ms.
                        std::this_thread::sleep_for(10ms);
                        return piece(offset, 16 * 1024, sink);
                    });
                return;
        }
    }

    httplib::Server server_;
    // Written before the thread starts and only read afterwards, so url() needs no lock.
    int port_ = 0;
    std::thread thread_;
    // Guards the data fields declared below it.
    std::mutex mutex_;
    // Signalled when gate_open_ or stopping_ changes; waiters check their own condition again
    // after waking.
    std::condition_variable wake_;
    std::string feed_ = "{}";
    int feed_status_ = 200;
    bool feed_stalls_ = false;
    std::shared_ptr<const std::string> package_ = std::make_shared<const std::string>();
    Serve mode_ = Serve::Whole;
    bool gate_open_ = false;
    bool stopping_ = false;
    // One entry for each package request, in order of arrival. Feed requests are not recorded.
    std::vector<std::string> accept_headers_;
    std::vector<std::string> user_agents_;
};

// Gives each test its own folder tree, server and installed 0.2.61, with an application set up to
// trust signer. install() runs the real download and replacement against them, while stops, marker
// and update_events() show how far it got. Tests that loop over cases reset this state themselves.
class UpdaterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        keys = new TempDir();
        // The keys are made once for the whole suite, as each pair costs a run of minisign.
        // stranger is an equally valid key that the application is not configured with.
        signer = new MinisignKey(MinisignKey::generate(keys->path(), "signer"));
        stranger = new MinisignKey(MinisignKey::generate(keys->path(), "stranger"));
    }
    static void TearDownTestSuite() {
        delete signer;
        delete stranger;
        delete keys;
    }
    static inline TempDir* keys = nullptr;
    static inline MinisignKey* signer = nullptr;
    static inline MinisignKey* stranger = nullptr;

    TempDir dir;
    FeedServer server;
    // Initialisers run in the order of declaration: root needs dir, and program needs root because
    // its initialiser writes the install folder to disk. Moving one of them up would use a member
    // that is not built yet.
    fs::path root = dir / "apps/Brenvika";
    fs::path program = make_install_folder(root, "0.2.61", "old program");
    // The folder below data has to equal the identifier in test_app_config(), or the checks for
    // the record would look in the wrong place.
    fs::path marker = dir / "data/app.brenvika.desktop.test/update-attempt.json";
    std::shared_ptr<RecordingFrontend> frontend = std::make_shared<RecordingFrontend>();
    // Empty until SetUp, because it needs the server's address and the data folder variable first.
    // Looping tests assign a new one for each case.
    std::optional<AppHandle> app;
    UpdaterOptions options;
    InstallEnvironment environment;
    int stops = 0;
    bool recorded_before_stop = false;

    void SetUp() override {
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        app = make_app({server.url("/latest-online.json")}, signer->setting());
        // The one-second stall limit is the source of the "1000 ms" in the expected errors. A
        // download total of 0s does not expire at once: the installs that succeed here run with
        // it.
        options.feed_limits = {.connect = 2s, .total = 10s, .stall = 1s};
        options.download_limits = {.connect = 2s, .total = 0s, .stall = 1s};
        // With no interval, progress is not thinned out, and tests can expect several events from
        // a short download.
        options.progress_interval = 0ms;
        environment.program_file = program;
        environment.stop_services = [this] {
            ++stops;
            // Looks for the record at the very moment the services are stopped. Checking after the
            // install could not show which came first.
            recorded_before_stop = fs::exists(marker);
        };
    }

    AppHandle make_app(std::vector<std::string> endpoints, std::string key) {
        auto config = vost::testing::test_app_config();  // runs 0.2.61
        config.updater.endpoints = std::move(endpoints);
        config.updater.public_key = std::move(key);
        // Uses the current frontend, so a test that wants an empty event list must replace
        // frontend before calling this.
        return AppHandle::create(config, frontend);
    }

    static std::string feed(const std::string& version, const std::string& url,
                            const std::string& signature, Json extra = Json::object()) {
        Json doc = {{"version", version},
                    {"packages", {{"linux-x86_64", {{"url", url}, {"signature", signature}}}}}};
        // extra is merged at the top level, and a key that is already there takes the new value.
        doc.update(extra);
        return doc.dump();
    }

    // Serves `package` signed with `signature` as version 0.2.62.
    void offer(const fs::path& package, const std::string& signature, Serve mode = Serve::Whole) {
        // The feed says 0.2.62 whatever the package holds, which lets a test offer a package whose
        // own version disagrees.
        server.set_feed(feed("0.2.62", server.url("/package.tar.gz"), signature,
                             {{"body", "Fixes"}, {"date", "2025-06-01T10:00:00Z"}}));
        server.set_package(read_file(package), mode);
    }

    // Random bytes, so the compressed package keeps their size.
    static std::string noise(std::size_t size, unsigned seed = 1) {
        std::string out(size, '\0');
        // The same size and seed give the same bytes, so a test can call noise() again to get the
        // expected content instead of keeping it.
        std::uint32_t x = seed;
        for (auto& c : out) {
            x = x * 1664525u + 1013904223u;
            // x wraps modulo 2^32, and its top byte is taken because the low bits of such a
            // generator repeat after short periods. Seed 1 gives x = 1015568748 first, and so a
            // first byte of 60.
            c = static_cast<char>(x >> 24);
        }
        return out;
    }

    fs::path new_package(const std::string& program_text = noise(700000)) {
        return make_package(dir.path(), "new", "0.2.62", program_text);
    }

    std::expected<void, std::string> install() {
        return vost::updater::install_app_update(*app, options, environment);
    }

    std::vector<RecordingFrontend::Emitted> update_events() {
        // The frontend collects events from its creation on, so the result covers all installs run
        // with it, not just the latest.
        frontend->drain();
        std::vector<RecordingFrontend::Emitted> out;
        for (auto& e : frontend->emitted())
            if (e.event.starts_with("app-update-"))
                out.push_back(e);
        return out;
    }
};

TEST_F(UpdaterTest, TheRunningVersionIsNotAnUpdate) {
    // An equal version ends the matter before the signature counts, so any text will do for it.
    server.set_feed(feed("0.2.61", server.url("/package.tar.gz"), "unused"));
    auto checked = vost::updater::check_for_app_update(*app, options);
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_EQ(checked->dump(), R"({"configured":true,"update":null})");

    // install() fetches the feed itself and reaches its own verdict, without relying on the check
    // before it.
    EXPECT_EQ(install().error(), "No update available");
    EXPECT_TRUE(update_events().empty());
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(stops, 0);
}

TEST_F(UpdaterTest, ANewerVersionIsOfferedWithItsNotesAndDate) {
    // "sig" is no valid signature, yet the check succeeds: signatures matter only to an install.
    server.set_feed(feed("0.2.62", server.url("/package.tar.gz"), "sig",
                         {{"body", "Fixes"}, {"date", "2025-06-01T10:00:00Z"}}));
    EXPECT_EQ(
        vost::updater::check_for_app_update(*app, options)->dump(),
        R"({"configured":true,"update":{"version":"0.2.62","body":"Fixes","date":"2025-06-01T10:00:00Z"}})");
    // A date in another form becomes null, as does a missing body, and the update is still
    // offered.
    server.set_feed(feed("0.3.0", server.url("/package.tar.gz"), "sig", {{"date", "1 June"}}));
    EXPECT_EQ(vost::updater::check_for_app_update(*app, options)->dump(),
              R"({"configured":true,"update":{"version":"0.3.0","body":null,"date":null}})");
}

TEST_F(UpdaterTest, InstallDownloadsRecordsStopsVerifiesAndSwapsInOrder) {
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy signature" : "prehashed signature");
        // The first round has replaced the program and left a record. Without this reset, the
        // second could pass on the first one's results, and recorded_before_stop would see the old
        // record.
        fs::remove_all(root);
        make_install_folder(root, "0.2.61", "old program");
        fs::remove_all(dir / "data");
        stops = 0;
        frontend = std::make_shared<RecordingFrontend>();
        app = make_app({server.url("/latest-online.json")}, signer->setting());

        auto package = new_package();
        const auto size = fs::file_size(package);
        offer(package, signer->sign(package, "timestamp:1 file:new.tar.gz", legacy));
        auto installed = install();
        ASSERT_TRUE(installed) << installed.error();

        // Progress in order, ending at the whole length, then "finished" once.
        auto events = update_events();
        // Two progress events and the final one at least; the package takes about 11 pieces of 64
        // KiB.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.back().event, "app-update-download-finished");
        EXPECT_EQ(events.back().payload, nullptr);
        std::uint64_t last = 0;
        // Stops before the last event, which is the "finished" one without a payload. Writing i +
        // 1 on the left avoids subtracting from an unsigned size.
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            const auto& p = events[i].payload;
            ASSERT_EQ(events[i].event, "app-update-download-progress");
            // The prefix is exactly 20 characters long, and comparing it shows that
            // downloaded_bytes is the first key.
            ASSERT_EQ(p.dump().substr(0, 20), R"({"downloaded_bytes":)");
            auto downloaded = p["downloaded_bytes"].get<std::uint64_t>();
            EXPECT_GT(downloaded, last);
            last = downloaded;
            EXPECT_EQ(p["total_bytes"], size);
            // The percentage runs to 100: half of the package gives 50, not 0.5.
            EXPECT_DOUBLE_EQ(p["progress_percent"].get<double>(), 100.0 * downloaded / size);
        }
        EXPECT_EQ(last, size);

        // Recorded before the services stopped; stopped once.
        EXPECT_EQ(stops, 1);
        EXPECT_TRUE(recorded_before_stop);
        auto record = vost::update_attempt::parse(read_file(marker));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->from_version, "0.2.61");
        EXPECT_EQ(record->target_version, "0.2.62");

        EXPECT_EQ(read_file(program), noise(700000));
        EXPECT_THAT(read_file(root / "vost-install.json"), HasSubstr("0.2.62"));
        // The hidden folder beside the install folder must be gone after success.
        EXPECT_FALSE(fs::exists(dir / "apps/.Brenvika.update"));
    }
    // Each() also accepts an empty list, but both rounds above have downloaded from this one
    // server by now.
    EXPECT_THAT(server.accept_headers(), ::testing::Each(std::string("application/octet-stream")));
    EXPECT_THAT(server.user_agents(), ::testing::Each(std::string("vost-desktop-updater/0.2.61")));
}

TEST_F(UpdaterTest, AFailedInstallLeavesTheOldVersionWorking) {
    auto package = new_package();
    auto good = signer->sign(package, "timestamp:1 file:new.tar.gz");
    auto other = make_package(dir.path(), "other", "0.2.62", "other program");
    auto wrong_version = make_package(dir.path(), "wrong", "0.2.60", "wrong program");
    std::string edited_comment = good;
    // "timestamp:1" has 11 characters, so only its last digit changes. The signature over the
    // package still fits; the second one, which also covers the trusted comment, does not.
    edited_comment.replace(edited_comment.find("timestamp:1"), 11, "timestamp:2");

    struct Case {
        const char* what;
        fs::path package;
        std::string signature;
        Serve mode;
        const char* error;
        bool after_download;  // recorded, services stopped, "finished" sent
    };
    // The first five cases receive the whole package and fail on its signature or content, after
    // the record is written and the services are stopped. The last three break off during the
    // download and leave neither trace. Signing another file with the right key and signing the
    // right file with another key give different errors, because the key id is compared too.
    const std::vector<Case> cases = {
        {"a bad signature", package, signer->sign(other, "timestamp:1 file:new.tar.gz"),
         Serve::Whole, "the signature does not match the package", true},
        {"a wrong key id", package, stranger->sign(package, "timestamp:1 file:new.tar.gz"),
         Serve::Whole, "not with the update key", true},
        {"an edited trusted comment", package, edited_comment, Serve::Whole,
         "trusted comment does not match", true},
        {"a signature that is not one", package, "not a signature", Serve::Whole, "four lines",
         true},
        {"a signed package of another version", wrong_version, signer->sign(wrong_version, "t"),
         Serve::Whole, "holds vost-desktop 0.2.60", true},
        {"a truncated download", package, good, Serve::Truncated, "update install failed: ", false},
        {"a download that stalls", package, good, Serve::Stall, "no data received for 1000 ms",
         false},
        {"a missing package", package, good, Serve::Missing,
         "Download request failed with status: 404", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the data folder is reset. The install folder is carried from case to case, since
        // each failure has to leave it as it was.
        fs::remove_all(dir / "data");
        stops = 0;
        frontend = std::make_shared<RecordingFrontend>();
        app = make_app({server.url("/latest-online.json")}, signer->setting());
        offer(c.package, c.signature, c.mode);

        auto installed = install();
        ASSERT_FALSE(installed);
        EXPECT_THAT(installed.error(), StartsWith("update install failed: "));
        EXPECT_THAT(installed.error(), HasSubstr(c.error));

        EXPECT_EQ(read_file(program), "old program");
        EXPECT_THAT(read_file(root / "vost-install.json"), HasSubstr("0.2.61"));
        EXPECT_FALSE(fs::exists(dir / "apps/.Brenvika.update"));
        EXPECT_EQ(fs::exists(marker), c.after_download);
        EXPECT_EQ(stops, c.after_download ? 1 : 0);
        auto events = update_events();
        // A failed download may have sent no event at all, so the list is tested before back() is
        // used.
        bool finished = !events.empty() && events.back().event == "app-update-download-finished";
        EXPECT_EQ(finished, c.after_download);
        // The next start (same version) reports the failed attempt.
        auto failed = vost::update_attempt::get_failed_update_attempt(*app);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->has_value(), c.after_download);
    }
}

// The assembly's own pause and resume around a refused install: the scale service works again
// afterwards, so a scale on a pseudo-terminal is still found by probing its port.
TEST_F(UpdaterTest, ARefusedInstallLeavesTheScaleServiceWorking) {
    TempDir scales;
    app->manage(vost::scale::ScaleService::open(
        scales.path(),
        std::make_shared<vost::scale::ProtocolRegistry>(vost::scale::ProtocolRegistry::builtin()),
        std::make_shared<vost::scale::SystemTransportFactory>(),
        std::make_shared<vost::scale::AppEventSink>(*app)));
    // Replaces the fixture's callback, so recorded_before_stop is not updated in this test.
    environment.stop_services = [this] {
        ++stops;
        vost::pause_services(*app);
    };
    environment.resume_services = [this] { vost::resume_services(*app); };
    vost::scale::testing::BaudScale scale({.baud = B9600, .line = "S S     12.345 g\r\n"});

    auto package = new_package();
    auto other = make_package(dir.path(), "other", "0.2.62", "other program");
    // The signature belongs to the other package, so the refusal comes after the download, when
    // the services are already paused.
    offer(package, signer->sign(other, "timestamp:1 file:new.tar.gz"));
    auto installed = install();
    ASSERT_FALSE(installed);
    EXPECT_THAT(installed.error(), HasSubstr("the signature does not match the package"));
    EXPECT_EQ(stops, 1);

    // The responder refers to this local promise, which is valid because get() below waits for the
    // answer before the function ends.
    std::promise<std::pair<bool, Json>> answered;
    vost::platform::Invocation probe{
        "probe_scale_port",
        {{"port", scale.port()},
         {"settings", {{"baudRate", 9600}, {"dataBits", 8}, {"parity", "none"}, {"stopBits", 1}}}},
        *app,
        vost::platform::Responder([&](bool ok, Json value) {
            answered.set_value({ok, std::move(value)});
        })};
    ASSERT_TRUE(vost::invoke_handler(probe));
    auto [ok, candidate] = answered.get_future().get();
    EXPECT_TRUE(ok) << candidate.dump();
    // The settings match the simulated scale's 9600 baud, so a recognised protocol shows that the
    // service can open and read the port again.
    EXPECT_EQ(candidate["protocol"], "mt-sics") << candidate.dump();
    // The service holds the application through its event sink.
    app->core()->state.clear();
}

TEST_F(UpdaterTest, AnAttemptThatCannotBeRecordedDoesNotStopTheInstall) {
    // A plain file at this path keeps the application's data folder from being created, so writing
    // the record has to fail.
    write_file(marker.parent_path(), "a file where the data folder belongs");
    auto package = new_package();
    offer(package, signer->sign(package, "t"));
    ::testing::internal::CaptureStderr();
    auto installed = install();
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(installed) << installed.error();
    EXPECT_THAT(
        errors,
        HasSubstr("[updater] update attempt marker not written: cannot create app_data_dir: "));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(read_file(program), noise(700000));
}

TEST_F(UpdaterTest, WithoutALengthProgressHasNoTotal) {
    auto package = new_package();
    offer(package, signer->sign(package, "t"), Serve::NoLength);
    ASSERT_TRUE(install());
    auto events = update_events();
    ASSERT_GE(events.size(), 2u);
    // Takes off the "finished" event, which has no payload to look into.
    events.pop_back();
    for (const auto& e : events) {
        EXPECT_EQ(e.payload["total_bytes"], nullptr);
        EXPECT_EQ(e.payload["progress_percent"], nullptr);
    }
    // The whole size is still reported at the end, although the client was not told it beforehand.
    EXPECT_EQ(events.back().payload["downloaded_bytes"], fs::file_size(package));
}

TEST_F(UpdaterTest, ProgressEventsAreThrottled) {
    auto package = new_package(noise(1200000));  // about 75 pieces of 16 KiB, 10 ms apart
    offer(package, signer->sign(package, "t"), Serve::Trickle);
    options.progress_interval = 100ms;
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(install());
    auto elapsed = std::chrono::steady_clock::now() - started;
    auto events = update_events();
    events.pop_back();
    // At most one per interval, plus the first and the last.
    EXPECT_LE(events.size(), static_cast<std::size_t>(elapsed / 100ms) + 2);
    EXPECT_GE(events.size(), 2u);
    EXPECT_EQ(events.back().payload["downloaded_bytes"], fs::file_size(package));
}

TEST_F(UpdaterTest, OneInstallAtATime) {
    auto package = new_package();
    offer(package, signer->sign(package, "t"), Serve::Gated);
    // launch::async forces a second thread; a deferred call would not start before get().
    auto first = std::async(std::launch::async, [this] { return install(); });
    // The first progress event proves that the first install is under way and about to be held at
    // the gate. From then on the gate has to open within the one-second stall limit, or that
    // install fails, so nothing slow may come in between.
    ASSERT_TRUE(frontend->wait_for("app-update-download-progress", 1, 10s));

    auto second = install();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "update install already running");

    server.open_gate();
    auto done = first.get();
    EXPECT_TRUE(done) << done.error();
    // One stop for two calls: the refused install left the services alone.
    EXPECT_EQ(stops, 1);
}

TEST_F(UpdaterTest, FeedProblemsAnswerAsCheckFailures) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* error;
    };
    // The order matters. The 500 is cleared by the next set_feed(), but a stalled feed cannot be
    // revived, so that case comes last.
    const std::vector<Case> cases = {
        {"a feed that is not JSON", [&] { server.set_feed("<html>"); },
         "update check failed: the feed is not a JSON object"},
        {"a feed that answers 500", [&] { server.set_feed("{}", 500); },
         "update check failed: the feed answered with status 500"},
        {"a feed without this platform",
         [&] { server.set_feed(R"({"version": "0.2.62", "packages": {}})"); },
         "update check failed: the feed has no package for linux-x86_64"},
        {"a feed that stalls", [&] { server.stall_feed(); },
         "update check failed: no data received for 1000 ms"},
    };
    for (const auto& c : cases) {
        c.arrange();
        auto checked = vost::updater::check_for_app_update(*app, options);
        ASSERT_FALSE(checked) << c.what;
        EXPECT_EQ(checked.error(), c.error) << c.what;
        // The install reads the feed again and must pass on the same text, without the "update
        // install failed" prefix that later failures carry. The stalled feed therefore costs the
        // stall limit twice.
        EXPECT_EQ(install().error(), c.error) << c.what;
    }
    EXPECT_EQ(stops, 0);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(UpdaterTest, AnUpdaterWithoutFeedOrKeyIsNotConfigured) {
    auto feed_url = server.url("/latest-online.json");
    struct Case {
        std::vector<std::string> endpoints;
        std::string key;
        const char* error;
    };
    // The third key passes the base64 step and fails on its line count, while the fourth fails at
    // base64 already. Plain http is accepted for the loopback feed in the other tests, so the last
    // two cases mark the limits of that exception: another host over http, and loopback over
    // another scheme.
    const std::vector<Case> cases = {
        {{}, signer->setting(), "no update endpoints are configured"},
        {{feed_url}, "", "no public key is configured"},
        {{feed_url}, "bm90IGEga2V5", "a public key has two lines"},
        {{feed_url}, "not base64!", "not valid base64"},
        {{"http://downloads.example.com/latest-online.json"},
         signer->setting(),
         "is not an https address"},
        {{"ftp://127.0.0.1/latest-online.json"}, signer->setting(), "is not an https address"},
    };
    for (const auto& c : cases) {
        auto unconfigured = make_app(c.endpoints, c.key);
        auto checked = vost::updater::check_for_app_update(unconfigured, options);
        ASSERT_FALSE(checked) << c.error;
        EXPECT_THAT(checked.error(), StartsWith("updater not configured: "));
        EXPECT_THAT(checked.error(), HasSubstr(c.error));
    }
}

TEST_F(UpdaterTest, APackageAddressThatIsNotHttpsIsNotFetched) {
    auto package = new_package();
    // The feed is reachable and the signature is genuine, so the package's address is the only
    // ground for refusal.
    server.set_feed(
        feed("0.2.62", "http://downloads.example.com/p.tar.gz", signer->sign(package, "t")));
    auto installed = install();
    ASSERT_FALSE(installed);
    EXPECT_THAT(installed.error(), HasSubstr("is not an https address"));
    EXPECT_TRUE(update_events().empty());
}

TEST_F(UpdaterTest, AProgramOutsideAnInstallFolderIsNotReplaced) {
    auto package = new_package();
    offer(package, signer->sign(package, "t"));
    write_file(dir / "build/src/vost-desktop", "dev build");
    // The program sits in a folder named src, so its location does not fit the bin layout that
    // make_install_folder creates. The feed and package on offer are valid, which leaves the
    // location as the only obstacle.
    environment.program_file = dir / "build/src/vost-desktop";
    auto installed = install();
    ASSERT_FALSE(installed);
    EXPECT_THAT(installed.error(), HasSubstr("not in the bin folder"));
    // Refused before anything was downloaded or stopped.
    EXPECT_TRUE(update_events().empty());
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(read_file(dir / "build/src/vost-desktop"), "dev build");
}

}  // namespace
