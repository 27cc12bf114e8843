/*
 * Gives the test build a clock that adds a shift, read from a file, to the system time.
 * test_build_clock picks the clock once, from the environment; ShiftedClock then passes the file's
 * text through parse_shift at every call.
 */
#include "clock_for_tests.hpp"

#include <charconv>
#include <fstream>
#include <sstream>

#include "log.hpp"

namespace brenvika {

std::optional<std::chrono::milliseconds> parse_shift(std::string_view text) {
    // Editors and echo leave a line end, which the full-length check below would reject.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    std::int64_t ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // The whole text must be the number: "250" and "-250" parse, while "250ms", "+250" and a value
    // beyond 64 bits give nullopt.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

Clock::time_point ShiftedClock::now() const {
    const auto system = std::chrono::system_clock::now();
    std::ifstream in(file_);
    if (!in)
        return system;
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().empty())
        return system;
    const auto shift = parse_shift(text.str());
    if (!shift) {
        log::warn("clock", "{} holds no shift in milliseconds; the system clock is used",
                  file_.string());
        return system;
    }
    return system + *shift;
}

std::unique_ptr<Clock> test_build_clock(const EnvLookup& env) {
    auto file = env("BRENVIKA_TEST_CLOCK");
    if (!file || file->empty())
        return std::make_unique<SystemClock>();
    log::warn("clock", "test build: now is the system clock shifted by {}", *file);
    return std::make_unique<ShiftedClock>(*file);
}

}  // namespace brenvika
