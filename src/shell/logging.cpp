/*
 * Opens and appends to log files through AppendFile, which owns one file descriptor and closes it.
 * The path functions build on log_dir, so asking for a log path also creates the folder, and
 * open_api_log turns such a path into an open file. Opening reports its errors, while writing
 * drops them, so a full disk does not stop the program that logs.
 */
#include "shell/logging.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/files.hpp"

namespace vost::logging {
namespace fs = std::filesystem;

std::expected<AppendFile, std::string> AppendFile::open(const fs::path& path) {
    auto fd = platform::open_private_append(path);
    if (!fd)
        return std::unexpected(fd.error());
    return AppendFile(*fd);
}

// The source is left with -1, which its destructor and write() both treat as no file, so the
// descriptor is closed once.
AppendFile::AppendFile(AppendFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

AppendFile::~AppendFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

void AppendFile::write(std::string_view bytes) noexcept {
    // A short write drops the bytes already taken and continues with the rest; an interrupted one
    // is repeated unchanged. A result of 0 ends the loop, as retrying could spin forever.
    while (fd_ >= 0 && !bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::expected<fs::path, std::string> log_dir(const platform::AppHandle& app) {
    auto base = app.app_data_dir();
    if (!base)
        return std::unexpected(fmt::format("cannot resolve app_data_dir: {}", base.error()));
    fs::path dir = *base / "logs";
    if (auto made = platform::make_private_dir(dir); !made)
        return std::unexpected(
            fmt::format("cannot create logs dir {}: {}", dir.string(), made.error()));
    return dir;
}

std::expected<fs::path, std::string> api_log_path(const platform::AppHandle& app) {
    auto dir = log_dir(app);
    if (!dir)
        return dir;
    return *dir / "api.log";
}

std::expected<fs::path, std::string> postgres_log_path(const platform::AppHandle& app) {
    auto dir = log_dir(app);
    if (!dir)
        return dir;
    return *dir / "postgres.log";
}

std::expected<AppendFile, std::string> open_api_log(const platform::AppHandle& app) {
    auto path = api_log_path(app);
    if (!path)
        return std::unexpected(path.error());
    auto file = AppendFile::open(*path);
    if (!file)
        return std::unexpected(
            fmt::format("cannot open api log {}: {}", path->string(), file.error()));
    return file;
}

std::string format_event(long long unix_seconds, std::string_view message) {
    return fmt::format("[{}] [vost-desktop] {}\n", unix_seconds, message);
}

void write_event(AppendFile& file, std::string_view message) {
    using namespace std::chrono;
    long long seconds =
        duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
    // The line is formatted whole before the write, so it normally goes out in one call and other
    // writers' lines do not land inside it. A clock set before 1970 is logged as 0.
    file.write(format_event(seconds < 0 ? 0 : seconds, message));
}

void append_to_file(const fs::path& path, std::string_view text) noexcept {
    // The function is noexcept, so an exception leaving it, such as a failed allocation, would end
    // the program. A file that cannot be opened is skipped without a message.
    try {
        if (auto file = AppendFile::open(path))
            file->write(text);
    } catch (...) {
        // Logging must never fail the caller.
    }
}

}  // namespace vost::logging
