#pragma once
// The update-attempt record: "update-attempt.json" in the application data directory, written
// just before a downloaded update is verified and installed, so that the next start can tell
// whether the update took.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.hpp"

namespace vost::update_attempt {

struct UpdateAttempt {
    std::string from_version;
    std::string target_version;
    std::string attempted_at;  // RFC 3339, UTC
};

struct FailedUpdateAttempt {
    std::string target_version;
    std::string attempted_at;
};

struct AttemptOutcome {
    enum Kind { Succeeded, Failed, Stale };
    Kind kind;
    std::optional<FailedUpdateAttempt> failed;  // set for Failed
};

// {"from_version", "target_version", "attempted_at"}, in this order.
platform::Json to_json(const UpdateAttempt& attempt);
// {"target_version", "attempted_at"}, in this order.
platform::Json to_json(const FailedUpdateAttempt& attempt);
// Any key order, unknown keys ignored; none when a key is missing or not a text.
std::optional<UpdateAttempt> parse(std::string_view json_text);

AttemptOutcome evaluate(const UpdateAttempt& attempt, std::string_view running_version);

// The record's path; the application data directory is made when missing.
std::expected<std::filesystem::path, std::string> marker_path(const platform::AppHandle& app);

// Records an attempt from the running version to `target_version`, replacing any earlier one.
std::expected<void, std::string> record(const platform::AppHandle& app,
                                        std::string_view target_version);
std::expected<void, std::string> record_at(const std::filesystem::path& path,
                                           std::string_view from_version,
                                           std::string_view target_version);

// The failed attempt, if the program still runs the version it updated from; a record of an
// update that took, or of neither version, is removed.
std::expected<std::optional<FailedUpdateAttempt>, std::string> get_failed_update_attempt(
    const platform::AppHandle& app);
std::expected<std::optional<FailedUpdateAttempt>, std::string> get_failed_update_attempt_at(
    const std::filesystem::path& path, std::string_view running_version);

// Command "get_failed_update_attempt": the failed attempt as JSON, or null.
std::expected<platform::Json, std::string> get_failed_update_attempt_command(
    const platform::AppHandle& app);

// Removes the record; a missing one is fine.
std::expected<void, std::string> clear_marker(const platform::AppHandle& app);
std::expected<void, std::string> clear_marker_at(const std::filesystem::path& path);

}  // namespace vost::update_attempt
