#pragma once
// The service's log: one line per record on stdout (trace to info) or stderr (warn, error), both
// line-buffered, so the host can append them to its API log as they come. Never pass passwords,
// tokens or request bodies to it.

#include <fmt/format.h>

#include <optional>
#include <string_view>

namespace brenvika::log {

enum class Level { trace = 0, debug, info, warn, error };

std::optional<Level> parse_level(std::string_view text);
// The process-wide threshold: the one piece of global state the service keeps.
void set_level(Level level);
bool enabled(Level level);
void write(Level level, std::string_view target, std::string_view message);

template <typename... Args>
void trace(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::trace))
        write(Level::trace, target, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::debug))
        write(Level::debug, target, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::info))
        write(Level::info, target, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::warn))
        write(Level::warn, target, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    if (enabled(Level::error))
        write(Level::error, target, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace brenvika::log
