/*
 * Sends each message to an optional spdlog logger and to any number of registered sinks. All of it
 * hangs on one process-wide Facility, whose mutex is held only to copy or exchange pointers.
 * Adding or removing a sink replaces the whole map, so log() can walk its own snapshot without the
 * lock. Before init_log_facility() has run, messages reach the registered sinks only.
 */
#include "platform/log.hpp"

#include <unistd.h>

#include "platform/files.hpp"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace vost::platform {
namespace {

spdlog::level::level_enum to_spdlog(LogLevel level) {
    switch (level) {
        case LogLevel::Trace:
            return spdlog::level::trace;
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warn:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    // Reached only by a value outside the enumeration, which is treated as info.
    return spdlog::level::info;
}

// The log facility is process-wide by nature (like the console it writes to): one instance,
// reached through this accessor only.
struct Facility {
    // Guards the three members below.
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> logger;
    // Copy-on-write so that logging never copies the sink list.
    std::shared_ptr<const std::map<int, LogSink>> sinks =
        std::make_shared<std::map<int, LogSink>>();
    int next_id = 1;
};

Facility& facility() {
    // Built on first use, which C++ makes thread-safe, so logging works during static
    // initialisation too.
    static Facility instance;
    return instance;
}

}  // namespace

std::string_view to_string(LogLevel level) {
    switch (level) {
        case LogLevel::Trace:
            return "trace";
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warn:
            return "warn";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

// Matches exact lower case, so "WARN" gives no level; "warning" is accepted as a second spelling.
std::optional<LogLevel> parse_log_level(std::string_view text) {
    if (text == "trace")
        return LogLevel::Trace;
    if (text == "debug")
        return LogLevel::Debug;
    if (text == "info")
        return LogLevel::Info;
    if (text == "warn" || text == "warning")
        return LogLevel::Warn;
    if (text == "error")
        return LogLevel::Error;
    return std::nullopt;
}

void init_log_facility(const LogSetup& setup) {
    std::vector<spdlog::sink_ptr> sinks;
    if (setup.to_stdout)
        sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    if (setup.file) {
        // Owner-only before spdlog opens it with the umask's mode.
        if (auto made = make_private_dir(setup.file->parent_path()); made)
            if (auto fd = open_private_append(*setup.file))
                ::close(*fd);
        // The false means appending rather than truncating. A file that cannot be opened costs
        // only that sink.
        try {
            sinks.push_back(
                std::make_shared<spdlog::sinks::basic_file_sink_mt>(setup.file->string(), false));
        } catch (const spdlog::spdlog_ex& e) {
            fmt::print(stderr, "[vost] log file {} unavailable: {}\n", setup.file->string(),
                       e.what());
        }
    }
    auto logger = std::make_shared<spdlog::logger>("vost", sinks.begin(), sinks.end());
    logger->set_pattern("[%Y-%m-%d][%H:%M:%S.%e][%l] %v");
    // The logger filters nothing, and each message is flushed, so the last lines before a crash
    // are not left in a buffer.
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::trace);
    auto& f = facility();
    std::lock_guard lock(f.mutex);
    f.logger = std::move(logger);
}

int add_log_sink(LogSink sink) {
    auto& f = facility();
    std::lock_guard lock(f.mutex);
    // Ids are not reused, so a stale one cannot remove another sink.
    int id = f.next_id++;
    auto copy = std::make_shared<std::map<int, LogSink>>(*f.sinks);
    copy->emplace(id, std::move(sink));
    f.sinks = std::move(copy);
    return id;
}

// An unknown id changes nothing. A log() call already under way on another thread may still use
// the removed sink, whose captures must allow for that.
void remove_log_sink(int id) {
    auto& f = facility();
    std::lock_guard lock(f.mutex);
    auto copy = std::make_shared<std::map<int, LogSink>>(*f.sinks);
    copy->erase(id);
    f.sinks = std::move(copy);
}

void log(LogLevel level, std::string_view target, std::string_view message) {
    auto& f = facility();
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<const std::map<int, LogSink>> sinks;
    {
        // Released before any sink runs, so a sink may itself log or change the registrations
        // without deadlock.
        std::lock_guard lock(f.mutex);
        logger = f.logger;
        sinks = f.sinks;
    }
    if (logger)
        logger->log(to_spdlog(level), "[{}] {}", target, message);
    LogRecord record{level, target, message};
    for (auto& [id, sink] : *sinks)
        sink(record);
}

}  // namespace vost::platform
