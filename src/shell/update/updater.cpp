/*
 * Finds a newer release, downloads and verifies its package, and installs it over the running
 * program's folder, sending progress events on the way. check_update asks the configured feeds in
 * turn; install_app_update repeats that check, streams the package to disk while hashing it,
 * records the attempt, pauses the services, checks the signature and only then swaps the folder.
 * An UpdaterState managed by the app carries the program path, the service callbacks and the flag
 * that keeps two installs from overlapping. Restarting into the new version is a separate call.
 */
#include "shell/update/updater.hpp"

#include "platform/files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/log.hpp"
#include "shell/update/minisign.hpp"
#include "shell/update/package.hpp"
#include "shell/update/update_attempt.hpp"
#include "shell/update/version.hpp"
#include "util/unique_fd.hpp"

namespace vost::updater {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;
// 1 << 20 is 1048576. This limit goes with feed requests only; the package download takes its
// limits from the options.
constexpr std::size_t kFeedLimit = 1 << 20;
constexpr std::string_view kLog = "updater";

// Creates an empty state when none is managed yet, in which case the program path and service
// callbacks are unset and callers must cope with that. The state is read back from the app so that
// callers share the instance it holds.
std::shared_ptr<UpdaterState> updater_state(const platform::AppHandle& app) {
    if (auto state = app.state<UpdaterState>())
        return state;
    app.manage(std::make_shared<UpdaterState>());
    return app.state<UpdaterState>();
}

std::string user_agent(const platform::AppHandle& app) {
    return fmt::format("{}-updater/{}", app.config().package_name, app.config().version);
}

// The updater as the configuration values set it up.
struct Configured {
    update::PublicKey key;
    update::Version running;
};

// Checks the whole configuration before any request is made. One refused endpoint fails it all,
// even if the others are fine. check_update uses only the running version, but parsing the key
// here makes a bad key show up at the check instead of after a download.
std::expected<Configured, std::string> configure(const platform::AppHandle& app) {
    const auto& config = app.config().updater;
    if (config.endpoints.empty())
        return std::unexpected(std::string("no update endpoints are configured"));
    for (const auto& endpoint : config.endpoints)
        if (auto allowed = update::check_url(endpoint); !allowed)
            return std::unexpected(allowed.error());
    if (config.public_key.empty())
        return std::unexpected(std::string("no public key is configured"));
    auto key = update::parse_public_key_setting(config.public_key);
    if (!key)
        return std::unexpected(key.error());
    auto running = update::parse_version(app.config().version);
    if (!running)
        return std::unexpected(fmt::format("the running version: {}", running.error()));
    return Configured{*key, *running};
}

// The install's download and staging folder, gone when the install ends either way.
struct WorkDir {
    fs::path path;
    ~WorkDir() {
        std::error_code ec;
        // The path stays empty until the folder has been made, so an install that fails earlier
        // removes nothing. The error_code overload keeps file system errors from throwing out of
        // the destructor.
        if (!path.empty())
            fs::remove_all(path, ec);
    }
};

// Progress events at most once per interval, the first and the last always.
class ProgressReporter {
  public:
    ProgressReporter(platform::AppHandle app, std::chrono::milliseconds interval)
        : app_(std::move(app)), interval_(interval) {}

    void set_total(std::optional<std::uint64_t> total) { total_ = total; }

    void add(std::size_t bytes) {
        std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
        // The room left is compared first because the sum itself could wrap. With downloaded_ at
        // max - 10 and 25 more bytes, 25 > 10 holds and the count stays at max.
        downloaded_ = bytes > max - downloaded_ ? max : downloaded_ + bytes;
        auto now = Clock::now();
        // With an interval of 100 ms, chunks at 0, 40 and 110 ms send events at 0 and 110; the
        // bytes of the middle one are counted in the later event. sent_any_ lets the first
        // through, as last_sent_ holds no real time yet.
        if (sent_any_ && now - last_sent_ < interval_)
            return;
        send(now);
    }

    void finish() {
        // Sends the final count if the interval held it back, without repeating one already sent.
        // A download with no chunks still gets its single event.
        if (!sent_any_ || sent_bytes_ != downloaded_)
            send(Clock::now());
    }

    std::uint64_t downloaded() const { return downloaded_; }

  private:
    void send(Clock::time_point now) {
        sent_any_ = true;
        last_sent_ = now;
        sent_bytes_ = downloaded_;
        app_.emit("app-update-download-progress", progress_payload(downloaded_, total_));
    }

    platform::AppHandle app_;
    std::chrono::milliseconds interval_;
    std::optional<std::uint64_t> total_;
    std::uint64_t downloaded_ = 0;
    std::uint64_t sent_bytes_ = 0;
    bool sent_any_ = false;
    Clock::time_point last_sent_{};
};

// The package streamed to `path` (never held in memory) with its BLAKE2b-512 taken on the way.
std::expected<update::Blake2b512, std::string> download_package(const platform::AppHandle& app,
                                                                const UpdaterOptions& options,
                                                                const update::Release& release,
                                                                const fs::path& path) {
    // O_EXCL makes an existing file an error instead of overwriting it, and mode 0600 keeps the
    // package private to the user.
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.get() < 0)
        return std::unexpected(fmt::format("cannot store the download: {}", std::strerror(errno)));
    update::Blake2bHasher hasher;
    ProgressReporter progress(app, options.progress_interval);

    update::HttpRequest request{release.url, options.headers, user_agent(app),
                                options.download_limits};
    update::DownloadHandlers handlers;
    handlers.on_response = [&](std::optional<std::uint64_t> total) { progress.set_total(total); };
    // Each chunk is written, then hashed, then counted; a failed write returns before the hash and
    // the count move on.
    handlers.on_chunk = [&](std::span<const std::byte> chunk) -> std::expected<void, std::string> {
        if (!platform::write_all(file.get(), chunk.data(), chunk.size()))
            return std::unexpected(
                fmt::format("cannot store the download: {}", std::strerror(errno)));
        hasher.update(chunk);
        progress.add(chunk.size());
        return {};
    };
    if (auto done = update::http_download(request, handlers); !done)
        return std::unexpected(done.error());
    progress.finish();
    // Closed by hand because close can report a write error that write did not. The descriptor is
    // released first so that UniqueFd does not close it a second time.
    int fd = file.release();
    if (::close(fd) != 0)
        return std::unexpected(fmt::format("cannot store the download: {}", std::strerror(errno)));
    platform::log_info(kLog, "downloaded {} bytes of {}", progress.downloaded(), release.version);
    return hasher.finish();
}

// Logs the error and returns it with a prefix, ready for a caller to return. Failures before a
// release is offered do not pass through here.
std::expected<void, std::string> install_failed(const std::string& error) {
    platform::log_error(kLog, "update install failed: {}", error);
    return std::unexpected(fmt::format("update install failed: {}", error));
}

class UpdaterPlugin final : public platform::Plugin {
  public:
    UpdaterPlugin(std::vector<std::string> args, ServiceControl services)
        : args_(std::move(args)), services_(std::move(services)) {}

    std::string_view name() const override { return "updater"; }

    std::expected<void, std::string> on_build(const platform::AppHandle& app) override {
        auto state = std::make_shared<UpdaterState>();
        std::error_code ec;
        // Read at start because the link follows the running file, and an install later moves that
        // file's folder. If reading fails the path is empty, and install_app_update reads the link
        // again.
        state->program_file = fs::read_symlink("/proc/self/exe", ec);
        state->args = args_;
        state->services = services_;
        app.manage(state);
        platform::log_info(kLog, "version {} started from {}", app.config().version,
                           state->program_file.string());
        return {};
    }

  private:
    std::vector<std::string> args_;
    ServiceControl services_;
};

}  // namespace

platform::Json progress_payload(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
    platform::Json payload = platform::Json::object();
    payload["downloaded_bytes"] = downloaded;
    payload["total_bytes"] = total ? platform::Json(*total) : platform::Json(nullptr);
    // 512 of 2048 bytes gives 25.0. An unknown or zero total gives null, which also avoids
    // dividing by zero.
    if (total && *total > 0)
        payload["progress_percent"] =
            static_cast<double>(downloaded) / static_cast<double>(*total) * 100.0;
    else
        payload["progress_percent"] = nullptr;
    return payload;
}

std::expected<std::optional<update::Release>, std::string> check_update(
    const platform::AppHandle& app, const UpdaterOptions& options) {
    auto configured = configure(app);
    if (!configured)
        return std::unexpected(fmt::format("updater not configured: {}", configured.error()));
    std::string error;
    // Later endpoints are fallbacks for a feed that cannot be fetched or read. Each failure is
    // logged, but only the last one reaches the caller: if the first feed times out and the second
    // is malformed, the message names the second problem.
    for (const auto& endpoint : app.config().updater.endpoints) {
        update::HttpRequest request{endpoint, options.headers, user_agent(app),
                                    options.feed_limits};
        auto text = update::http_get_text(request, kFeedLimit);
        if (!text) {
            error = text.error();
            platform::log_warn(kLog, "feed {}: {}", endpoint, error);
            continue;
        }
        auto release = update::read_feed(*text, configured->running, options.target);
        if (!release) {
            error = release.error();
            platform::log_warn(kLog, "feed {}: {}", endpoint, error);
            continue;
        }
        // The first readable feed decides, even when it offers nothing: an empty optional is
        // returned as it is and no further endpoint is asked.
        return *release;
    }
    return std::unexpected(fmt::format("update check failed: {}", error));
}

std::expected<platform::Json, std::string> check_for_app_update(const platform::AppHandle& app,
                                                                const UpdaterOptions& options) {
    auto release = check_update(app, options);
    if (!release)
        return std::unexpected(release.error());
    platform::Json result = platform::Json::object();
    // Reaching this point means configure passed; a bad configuration has already returned as an
    // error. A null "update" therefore means that the check worked and found nothing to offer.
    result["configured"] = true;
    if (!*release) {
        result["update"] = nullptr;
        return result;
    }
    platform::Json update = platform::Json::object();
    update["version"] = (*release)->version;
    update["body"] = (*release)->body ? platform::Json(*(*release)->body) : platform::Json(nullptr);
    update["date"] = (*release)->date ? platform::Json(*(*release)->date) : platform::Json(nullptr);
    result["update"] = std::move(update);
    return result;
}

std::expected<void, std::string> install_app_update(const platform::AppHandle& app) {
    auto state = updater_state(app);
    std::error_code ec;
    InstallEnvironment environment;
    environment.program_file =
        state->program_file.empty() ? fs::read_symlink("/proc/self/exe", ec) : state->program_file;
    // The callbacks and the app handle are captured by value, so they do not depend on this
    // function's locals. A callback that was never set is skipped.
    environment.stop_services = [app, pause = state->services.pause] {
        if (pause)
            pause(app);
    };
    environment.resume_services = [app, resume = state->services.resume] {
        if (resume)
            resume(app);
    };
    return install_app_update(app, UpdaterOptions{}, environment);
}

std::expected<void, std::string> install_app_update(const platform::AppHandle& app,
                                                    const UpdaterOptions& options,
                                                    const InstallEnvironment& environment) {
    auto state = updater_state(app);
    // exchange reads and sets the flag in one step, so of two simultaneous callers only one sees
    // false and goes on.
    if (state->installing.exchange(true))
        return std::unexpected(std::string("update install already running"));
    // Set up after the test above, so a refused caller does not clear the flag of the install that
    // is running. The state pointer is declared earlier and so outlives the reference held here.
    struct InstallingGuard {
        std::atomic<bool>& flag;
        ~InstallingGuard() { flag = false; }
    } installing{state->installing};

    // The feeds are asked again, so the release installed is the one offered now, which may differ
    // from an earlier check's. `release` below refers into this value.
    auto offered = check_update(app, options);
    if (!offered)
        return std::unexpected(offered.error());
    if (!*offered)
        return std::unexpected(std::string("No update available"));
    const update::Release& release = **offered;
    auto key = update::parse_public_key_setting(app.config().updater.public_key);
    if (!key)
        return install_failed(key.error());

    // Where the package goes is settled first: nothing is downloaded or stopped for a program
    // that cannot be replaced.
    auto target = update::install_target_of(environment.program_file, app.config().package_name);
    if (!target)
        return install_failed(target.error());
    WorkDir work;
    std::error_code ec;
    // Clears what an interrupted install left behind, since mkdir fails on an existing folder. The
    // result is not looked at because mkdir reports a folder that could not be removed. The path
    // is the same for each install of this target, so this must run with the installing flag held.
    fs::remove_all(target->work_dir(), ec);
    if (::mkdir(target->work_dir().c_str(), 0700) != 0)
        return install_failed(
            fmt::format("cannot make {}: {}", target->work_dir().string(), std::strerror(errno)));
    work.path = target->work_dir();
    fs::path package = work.path / "package.tar.gz";

    platform::log_info(kLog, "downloading {} from {}", release.version, release.url);
    auto hash = download_package(app, options, release, package);
    if (!hash)
        return install_failed(hash.error());

    // Written after the download, so a broken download leaves no record. A refusal further down
    // does leave one, and the next start of the old version then reports it as failed. An install
    // goes on without the record; only that later report is lost.
    if (auto recorded = update_attempt::record(app, release.version); !recorded)
        fmt::print(stderr, "[updater] update attempt marker not written: {}\n", recorded.error());
    // Services keep running through the download and pause only for the steps below. From here
    // each failure must return through `refused`, or they stay paused; success does not resume
    // them here.
    if (environment.stop_services)
        environment.stop_services();
    // Whatever ends the install short of replacing the program gives the services back.
    auto refused = [&](std::string error) {
        if (environment.resume_services)
            environment.resume_services();
        return install_failed(std::move(error));
    };
    app.emit("app-update-download-finished", nullptr);

    auto signature = update::parse_signature(release.signature);
    if (!signature)
        return refused(signature.error());
    // Verification has to come before install_package, which expects a verified archive. The key
    // comes from the configuration, the signature from the feed, and the hash was taken while
    // downloading.
    if (auto verified = update::verify_file(*key, *signature, package, &*hash); !verified)
        return refused(verified.error());

    if (auto installed =
            update::install_package(*target, package, app.config().package_name, release.version);
        !installed)
        return refused(installed.error());
    // Set only once the folder has been replaced. This process still runs the old program; the
    // work folder goes and the installing flag clears as the function returns.
    state->installed = true;
    platform::log_info(kLog, "installed {} into {}", release.version, target->root.string());
    return {};
}

void restart_after_app_update(const platform::AppHandle& app) {
    app.restart();
}

// The arguments are copied into strings, argv[0] included, so the plugin does not depend on argv
// afterwards. on_build later places them in the shared state.
std::unique_ptr<platform::Plugin> make_updater_plugin(int argc, char** argv,
                                                      ServiceControl services) {
    return std::make_unique<UpdaterPlugin>(std::vector<std::string>(argv, argv + argc),
                                           std::move(services));
}

}  // namespace vost::updater
