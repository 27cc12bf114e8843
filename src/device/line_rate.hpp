#pragma once
// A line rate that has no B-constant (14400, 28800, 250000, …): set through termios2 with BOTHER,
// which <termios.h> cannot name, hence a file of its own.

#include <cstdint>

namespace vost::device {

// Sets input and output rate of the open terminal `fd` to `baud`, keeping its other settings.
// Returns 0, or the errno of the failed call.
int set_custom_line_rate(int fd, std::uint32_t baud);

}  // namespace vost::device
