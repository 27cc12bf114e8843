/*
 * Works out where the program keeps its files from environment variables, the user database and
 * the running executable. The per-user data and log directories go through xdg_dir, which falls
 * back on home_dir, and an error met there is passed up unchanged. Only runtime_dir creates a
 * directory; the others just look a path up. downloads_dir and temp_dir have a last resort and so
 * report no error.
 */
#include "platform/paths.hpp"

#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef VOST_SOURCE_RESOURCE_DIR
#define VOST_SOURCE_RESOURCE_DIR ""
#endif

namespace vost::platform {
namespace fs = std::filesystem;
namespace {

std::expected<fs::path, std::string> home_dir() {
    // An empty HOME counts as unset; the user database then decides.
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return fs::path(pw->pw_dir);
    return std::unexpected(std::string("the home directory is unknown"));
}

std::expected<fs::path, std::string> xdg_dir(const char* variable, const char* fallback) {
    // XDG says a relative value is invalid and must be ignored.
    if (const char* value = std::getenv(variable); value && *value == '/')
        return fs::path(value);
    auto home = home_dir();
    if (!home)
        return std::unexpected(home.error());
    // With HOME=/home/u and XDG_DATA_HOME unset, app_data_dir("app") gives
    // /home/u/.local/share/app.
    return *home / fallback;
}

}  // namespace

std::expected<fs::path, std::string> Paths::app_data_dir(const std::string& identifier) {
    auto base = xdg_dir("XDG_DATA_HOME", ".local/share");
    if (!base)
        return base;
    return *base / identifier;
}

std::expected<fs::path, std::string> Paths::app_log_dir(const std::string& identifier) {
    auto base = xdg_dir("XDG_STATE_HOME", ".local/state");
    if (!base)
        return base;
    return *base / identifier;
}

std::expected<fs::path, std::string> Paths::webview_data_dir(const std::string& identifier) {
    auto base = app_data_dir(identifier);
    if (!base)
        return base;
    return *base / "webview";
}

std::expected<fs::path, std::string> Paths::executable_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::unexpected(fmt::format("cannot resolve the executable: {}", ec.message()));
    return exe.parent_path();
}

std::expected<fs::path, std::string> Paths::resource_dir() {
    if (const char* dir = std::getenv("VOST_RESOURCE_DIR"); dir && *dir)
        return fs::path(dir);
    auto exe_dir = executable_dir();
    if (!exe_dir)
        return exe_dir;
    // For an executable in /usr/bin this is /usr/bin/../share/vost-desktop, returned as
    // /usr/share/vost-desktop when that directory exists.
    fs::path installed = *exe_dir / ".." / "share" / "vost-desktop";
    std::error_code ec;
    if (fs::is_directory(installed, ec))
        return fs::weakly_canonical(installed, ec);
    if (*VOST_SOURCE_RESOURCE_DIR)
        return fs::path(VOST_SOURCE_RESOURCE_DIR);
    return std::unexpected(std::string("the resource directory is unknown"));
}

fs::path Paths::downloads_dir() {
    // xdg-user-dir knows the localised folder name; it prints $HOME when none is set.
    if (FILE* pipe = popen("xdg-user-dir DOWNLOAD 2>/dev/null", "r")) {
        std::array<char, 4096> buffer{};
        std::string out;
        while (fgets(buffer.data(), buffer.size(), pipe))
            out += buffer.data();
        pclose(pipe);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        // An answer equal to the home directory means that no folder is set, so it is refused;
        // when the home directory is unknown, that comparison is skipped.
        auto home = home_dir();
        std::error_code ec;
        if (!out.empty() && (!home || fs::path(out) != *home) && fs::is_directory(out, ec))
            return fs::path(out);
    }
    return temp_dir();
}

fs::path Paths::temp_dir() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : dir;
}

std::expected<fs::path, std::string> Paths::runtime_dir() {
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir == '/')
        return fs::path(dir);
    fs::path dir = temp_dir() / fmt::format("vost-runtime-{}", getuid());
    // A directory that already exists is no error here, because the checks below decide whether it
    // may be used.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(
            fmt::format("cannot create {}: {}", dir.string(), std::strerror(errno)));
    // lstat does not follow a symbolic link, so a link under this name fails S_ISDIR. The owner
    // must be this user and no group or other permission bit may be set: 0700 passes, 0755 leaves
    // 055 and is refused.
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return std::unexpected(fmt::format("{} is not a private directory", dir.string()));
    return dir;
}

}  // namespace vost::platform
