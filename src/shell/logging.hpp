#pragma once
// The local backend's own log files in the application data directory: "api.log" (the shell's
// start-up lines and the API service's output) and "postgres.log" (the PostgreSQL server log,
// the output of its programs and the cluster manager's notes).

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/app.hpp"

namespace vost::logging {

// A file opened for appending (created 0666 less the umask); closed when dropped. Every write
// lands at the end of the file, so several writers (the API service among them) can share it.
class AppendFile {
  public:
    // Error: the system error text.
    static std::expected<AppendFile, std::string> open(const std::filesystem::path& path);

    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile();

    // Writes all of `bytes` in as few writes as the system allows; failures are ignored.
    void write(std::string_view bytes) noexcept;
    int fd() const { return fd_; }

  private:
    explicit AppendFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// App data dir + "logs", created with its parents when missing.
// Errors: "cannot resolve app_data_dir: {}", "cannot create logs dir {}: {}".
std::expected<std::filesystem::path, std::string> log_dir(const platform::AppHandle& app);
std::expected<std::filesystem::path, std::string> api_log_path(const platform::AppHandle& app);
std::expected<std::filesystem::path, std::string> postgres_log_path(const platform::AppHandle& app);

// "api.log" opened for appending. Errors: those of `log_dir`, "cannot open api log {}: {}".
std::expected<AppendFile, std::string> open_api_log(const platform::AppHandle& app);

// Appends "[<unix seconds>] [vost-desktop] <message>\n" in one write; failures are ignored.
void write_event(AppendFile& file, std::string_view message);

// The shell line `write_event` writes, for the given time.
std::string format_event(long long unix_seconds, std::string_view message);

// Opens `path` for appending, writes `text` and closes it again, ignoring every failure.
void append_to_file(const std::filesystem::path& path, std::string_view text) noexcept;

}  // namespace vost::logging
