/*
 * Filters log records by a process-wide level and writes each as one UTC-stamped line. The level
 * templates in the header call enabled() before formatting, so a suppressed record costs only an
 * atomic read; write() itself does not check the level.
 */
#include "log.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace brenvika::log {
namespace {

// Atomic because any thread may read it while set_level() changes it. Nothing else is published
// through it, so enabled() can read it relaxed.
std::atomic<int> g_level{static_cast<int>(Level::info)};
std::mutex g_write_mutex;

std::string_view name_of(Level level) {
    switch (level) {
        case Level::trace:
            return "TRACE";
        case Level::debug:
            return "DEBUG";
        case Level::info:
            return "INFO";
        case Level::warn:
            return "WARN";
        case Level::error:
            return "ERROR";
    }
    return "?";
}

}  // namespace

// Ignores ASCII case regardless of locale and accepts "warning" for warn. Other text, the empty
// string included, gives nullopt, leaving the fallback to the caller.
std::optional<Level> parse_level(std::string_view text) {
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "trace")
        return Level::trace;
    if (lower == "debug")
        return Level::debug;
    if (lower == "info")
        return Level::info;
    if (lower == "warn" || lower == "warning")
        return Level::warn;
    if (lower == "error")
        return Level::error;
    return std::nullopt;
}

void set_level(Level level) {
    g_level.store(static_cast<int>(level));
}

bool enabled(Level level) {
    return static_cast<int>(level) >= g_level.load(std::memory_order_relaxed);
}

void write(Level level, std::string_view target, std::string_view message) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    // The part below a second: 1700000000123 gives 123.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    // Fills the caller's own struct, whereas gmtime() shares one between threads.
    gmtime_r(&secs, &utc);
    // One formatted line per record, written whole, so threads never interleave inside a line.
    const std::string line =
        fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z {:<5} [{}] {}\n",
                    utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                    utc.tm_sec, millis, name_of(level), target, message);
    std::FILE* out = level >= Level::warn ? stderr : stdout;
    // Taken after formatting, so threads wait only for the output itself.
    std::lock_guard lock(g_write_mutex);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

}  // namespace brenvika::log
