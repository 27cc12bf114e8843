#pragma once
// Built only into the test build of brenvika-api (build/test-bin/), never into the service that
// ships: the clock follows the system clock shifted by what the tests wrote into the file named by
// BRENVIKA_TEST_CLOCK, whole milliseconds (negative: behind). The file is read at every call, so a
// test moves "now" whenever it likes; no file, or an empty one, is no shift.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "clock.hpp"
#include "config.hpp"

namespace brenvika {

class ShiftedClock final : public Clock {
  public:
    explicit ShiftedClock(std::filesystem::path file) : file_(std::move(file)) {}
    time_point now() const override;

  private:
    std::filesystem::path file_;
};

// The shift written in the file; nullopt when it is not a whole number of milliseconds.
std::optional<std::chrono::milliseconds> parse_shift(std::string_view text);

// A ShiftedClock when BRENVIKA_TEST_CLOCK names a file, the system clock otherwise.
std::unique_ptr<Clock> test_build_clock(const EnvLookup& env);

}  // namespace brenvika
