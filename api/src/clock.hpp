#pragma once
// Where the service reads "now". An answer that depends on the calendar day or the ISO week (of the
// company's time zone) takes its time from here and hands it to SQL as a parameter, never SQL's own
// now(): the test build lets tests set this clock, not the database's.

#include <chrono>
#include <cstdint>

namespace brenvika {

class Clock {
  public:
    using time_point = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual time_point now() const = 0;

    // Unix seconds, as tokens carry them.
    std::int64_t unix_seconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
    }
};

// The machine's clock: the only one of the shipped service.
class SystemClock final : public Clock {
  public:
    time_point now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace brenvika
