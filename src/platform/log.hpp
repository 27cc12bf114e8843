#pragma once
// The log facility: every record carries a target ("scale.reader", "webview", …) and a level, and
// goes to each configured sink (console, the per-application log file, the web view).

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vost::platform {

enum class LogLevel { Trace, Debug, Info, Warn, Error };

std::string_view to_string(LogLevel level);
// Accepts "trace", "debug", "info", "warn"/"warning", "error"; anything else is nullopt.
std::optional<LogLevel> parse_log_level(std::string_view text);

struct LogRecord {
    LogLevel level;
    std::string_view target;
    std::string_view message;
};

// A sink receives every record; it must not block for long and must not log itself.
using LogSink = std::function<void(const LogRecord&)>;

struct LogSetup {
    bool to_stdout = true;
    std::optional<std::filesystem::path> file;  // the log facility's file, created on demand
};

// Installs the console and file sinks. Safe to call once at start; later calls replace them.
void init_log_facility(const LogSetup& setup);
// Adds a sink (the web view registers one when its window exists). Returns an id for removal.
int add_log_sink(LogSink sink);
void remove_log_sink(int id);

void log(LogLevel level, std::string_view target, std::string_view message);

template <class... Args>
void log_trace(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(LogLevel::Trace, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void log_debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(LogLevel::Debug, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void log_info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(LogLevel::Info, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void log_warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(LogLevel::Warn, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void log_error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    log(LogLevel::Error, target, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace vost::platform
