/*
 * Reads the rate with TCGETS2, since termios2 holds it as a plain number.
 */
#include "line_rate_probe.hpp"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace vost::device::probe {

std::uint32_t output_rate(int fd) {
    termios2 tio{};
    return ::ioctl(fd, TCGETS2, &tio) == 0 ? tio.c_ospeed : 0;
}

}  // namespace vost::device::probe
