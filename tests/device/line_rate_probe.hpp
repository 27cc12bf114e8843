#pragma once
// The exact output rate of a terminal's line as termios2 reports it (the master of a pty pair
// reports its slave's), for rates that <termios.h> has no constant for.

#include <cstdint>

namespace vost::device::probe {

// 0 when the settings cannot be read.
std::uint32_t output_rate(int fd);

}  // namespace vost::device::probe
