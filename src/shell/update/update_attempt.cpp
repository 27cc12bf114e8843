/*
 * Keeps a small JSON record of an update attempt and later compares the versions in it with the
 * running one to tell whether the update took. Recording stamps the current time and replaces the
 * file; looking up a failure reads it back through parse and evaluate, then either reports the
 * attempt or deletes the record. The functions that take an AppHandle work out the path and the
 * running version themselves, while the _at forms are given them. The file is the only state, so
 * it has to be written while the old version still runs.
 */
#include "shell/update/update_attempt.hpp"

#include "platform/files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace vost::update_attempt {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kFileName = "update-attempt.json";

// Milliseconds are cut, not rounded: 987654321 ns prints as .987. tm_year counts from 1900 and
// tm_mon from 0, hence the two additions, so a tm_year of 100 with tm_mon 0 prints as 2000-01.
std::expected<std::string, std::string> now_rfc3339() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return std::unexpected(std::string(std::strerror(errno)));
    std::tm utc{};
    if (!gmtime_r(&now.tv_sec, &utc))
        return std::unexpected(std::string("the time is out of range"));
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                       now.tv_nsec / 1000000);
}

// A file that is already gone counts as removed, so clearing twice succeeds; any other unlink
// error is returned.
std::expected<void, std::string> remove_marker(const fs::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(fmt::format("cannot remove marker: {}", std::strerror(errno)));
    return {};
}

}  // namespace

platform::Json to_json(const UpdateAttempt& attempt) {
    platform::Json json = platform::Json::object();
    json["from_version"] = attempt.from_version;
    json["target_version"] = attempt.target_version;
    json["attempted_at"] = attempt.attempted_at;
    return json;
}

platform::Json to_json(const FailedUpdateAttempt& attempt) {
    platform::Json json = platform::Json::object();
    json["target_version"] = attempt.target_version;
    json["attempted_at"] = attempt.attempted_at;
    return json;
}

std::optional<UpdateAttempt> parse(std::string_view json_text) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // and ends as nullopt, like JSON that is not an object.
    auto doc = platform::Json::parse(json_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    // The type is checked before get, which would throw on a number or null.
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    auto from = text("from_version");
    auto target = text("target_version");
    auto at = text("attempted_at");
    if (!from || !target || !at)
        return std::nullopt;
    return UpdateAttempt{*from, *target, *at};
}

// Versions are compared as plain text, with no ordering. For a record from 0.2.61 to 0.2.62,
// running 0.2.62 is Succeeded, 0.2.61 is Failed and 0.2.70 is Stale. The target is tested first,
// so a record whose two versions are equal counts as a success.
AttemptOutcome evaluate(const UpdateAttempt& attempt, std::string_view running_version) {
    if (running_version == attempt.target_version)
        return {AttemptOutcome::Succeeded, std::nullopt};
    if (running_version == attempt.from_version)
        return {AttemptOutcome::Failed,
                FailedUpdateAttempt{attempt.target_version, attempt.attempted_at}};
    return {AttemptOutcome::Stale, std::nullopt};
}

std::expected<fs::path, std::string> marker_path(const platform::AppHandle& app) {
    auto dir = app.app_data_dir();
    if (!dir)
        return std::unexpected(fmt::format("cannot resolve app_data_dir: {}", dir.error()));
    std::error_code ec;
    // A directory that already exists is not an error here. Lookups and clearing also come through
    // this function, so they too create the directory.
    fs::create_directories(*dir, ec);
    if (ec)
        return std::unexpected(fmt::format("cannot create app_data_dir: {}", ec.message()));
    return *dir / kFileName;
}

namespace {

std::expected<void, std::string> write_record(const fs::path& path, const UpdateAttempt& attempt) {
    if (auto written =
            platform::replace_file(path, to_json(attempt).dump(2), platform::FileAccess::OwnerOnly);
        !written)
        return std::unexpected(fmt::format("cannot write marker: {}", written.error()));
    return {};
}

}  // namespace

std::expected<void, std::string> record_at(const fs::path& path, std::string_view from_version,
                                           std::string_view target_version) {
    auto at = now_rfc3339();
    if (!at)
        return std::unexpected(fmt::format("cannot format timestamp: {}", at.error()));
    return write_record(path, {std::string(from_version), std::string(target_version), *at});
}

// The starting version comes from the running program's own configuration, which is what a later
// evaluate compares against. The clock is read before the path is resolved, so a clock failure
// leaves the disk untouched.
std::expected<void, std::string> record(const platform::AppHandle& app,
                                        std::string_view target_version) {
    auto at = now_rfc3339();
    if (!at)
        return std::unexpected(fmt::format("cannot format timestamp: {}", at.error()));
    auto path = marker_path(app);
    if (!path)
        return std::unexpected(path.error());
    return write_record(*path, {app.config().version, std::string(target_version), *at});
}

std::expected<std::optional<FailedUpdateAttempt>, std::string> get_failed_update_attempt_at(
    const fs::path& path, std::string_view running_version) {
    std::error_code ec;
    // The status is taken without following links, so a dangling symbolic link counts as present
    // and goes on to the read instead of passing for no record.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return std::optional<FailedUpdateAttempt>();
    auto content = platform::read_file(path);
    if (!content)
        return std::unexpected(fmt::format("cannot read marker: {}", content.error()));
    auto attempt = parse(*content);
    // An unreadable record is left alone and means nothing.
    if (!attempt)
        return std::optional<FailedUpdateAttempt>();
    auto outcome = evaluate(*attempt, running_version);
    // A failed record stays on disk, so later calls report it again until it is cleared, replaced
    // by a new attempt, or another version runs.
    if (outcome.kind == AttemptOutcome::Failed)
        return outcome.failed;
    // The record has served its purpose here. If it cannot be removed the caller gets an error,
    // not an empty answer.
    if (auto removed = remove_marker(path); !removed)
        return std::unexpected(removed.error());
    return std::optional<FailedUpdateAttempt>();
}

std::expected<std::optional<FailedUpdateAttempt>, std::string> get_failed_update_attempt(
    const platform::AppHandle& app) {
    auto path = marker_path(app);
    if (!path)
        return std::unexpected(path.error());
    return get_failed_update_attempt_at(*path, app.config().version);
}

std::expected<platform::Json, std::string> get_failed_update_attempt_command(
    const platform::AppHandle& app) {
    auto failed = get_failed_update_attempt(app);
    if (!failed)
        return std::unexpected(failed.error());
    // The outer level is the error, already handled above; the inner optional tells a failed
    // attempt from none, and none becomes JSON null.
    return *failed ? to_json(**failed) : platform::Json(nullptr);
}

std::expected<void, std::string> clear_marker_at(const fs::path& path) {
    return remove_marker(path);
}

std::expected<void, std::string> clear_marker(const platform::AppHandle& app) {
    auto path = marker_path(app);
    if (!path)
        return std::unexpected(path.error());
    return clear_marker_at(*path);
}

}  // namespace vost::update_attempt
