/*
 * Appends report sheets to a file as JSON lines and picks the provider from a setting. Each export
 * opens the file anew, so a file that was removed is created again.
 */
#include "providers/drive.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace brenvika::providers {

namespace {
constexpr std::string_view kRecordPrefix = "record:";
}  // namespace

std::expected<std::optional<std::string>, DriveFailure> RecordingDrive::export_sheet(
    const Sheet& sheet) {
    nlohmann::json line{
        {"report_name", sheet.report_name}, {"headers", sheet.headers}, {"rows", sheet.rows}};
    // Without a company name the field is left out, not written as null.
    if (sheet.company_name)
        line["company_name"] = *sheet.company_name;
    // Indent -1 keeps the JSON on one line, and line breaks inside cells are escaped. Invalid
    // UTF-8 is replaced, where dump would otherwise throw.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(DriveFailure::unavailable);
    // One write per line: a reader never sees half a sheet.
    const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
    if (written != static_cast<ssize_t>(text.size()))
        return std::unexpected(DriveFailure::unavailable);
    return sheet.report_name + ".xlsx";
}

std::expected<std::unique_ptr<DriveSheets>, std::string> make_drive(std::string_view setting) {
    if (setting.empty())
        return std::make_unique<UnconfiguredDrive>();
    // "record:out.txt" gives the path "out.txt"; "record:" alone names no file and is refused
    // below.
    if (setting.starts_with(kRecordPrefix) && setting.size() > kRecordPrefix.size())
        return std::make_unique<RecordingDrive>(std::string(setting.substr(kRecordPrefix.size())));
    return std::unexpected("DRIVE_PROVIDER is not a provider of this build: " +
                           std::string(setting));
}

}  // namespace brenvika::providers
