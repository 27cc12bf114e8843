#pragma once
// Report sheets sent to the user's Google Drive. The provider is chosen by the DRIVE_PROVIDER
// setting: unset, this build has no Drive connection and says so; "record:<file>" appends each
// sheet to the file as one JSON line and answers with a file name made from the report's name
// (the stand-in of the tests).

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvika::providers {

struct Sheet {
    std::optional<std::string> company_name;
    std::string report_name;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows;
};

enum class DriveFailure {
    not_configured,  // no Drive in this build
    unavailable,     // the sheet could not be written
};

class DriveSheets {
  public:
    virtual ~DriveSheets() = default;
    // The name of the file made, when the provider tells it.
    virtual std::expected<std::optional<std::string>, DriveFailure> export_sheet(
        const Sheet& sheet) = 0;
};

class UnconfiguredDrive final : public DriveSheets {
  public:
    std::expected<std::optional<std::string>, DriveFailure> export_sheet(const Sheet&) override {
        return std::unexpected(DriveFailure::not_configured);
    }
};

class RecordingDrive final : public DriveSheets {
  public:
    explicit RecordingDrive(std::string path) : path_(std::move(path)) {}
    std::expected<std::optional<std::string>, DriveFailure> export_sheet(
        const Sheet& sheet) override;

  private:
    std::string path_;
    std::mutex mutex_;
};

std::expected<std::unique_ptr<DriveSheets>, std::string> make_drive(std::string_view setting);

}  // namespace brenvika::providers
