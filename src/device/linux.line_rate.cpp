/*
 * Replaces the rate bits of the terminal's current settings with BOTHER and a plain number, then
 * writes them back.
 */
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "device/line_rate.hpp"

namespace vost::device {

int set_custom_line_rate(int fd, std::uint32_t baud) {
    termios2 tio{};
    if (::ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    // The input rate has its own bits, IBSHIFT higher, and both fields must be emptied before
    // BOTHER is ORed in.
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = baud;
    tio.c_ospeed = baud;
    if (::ioctl(fd, TCSETS2, &tio) != 0)
        return errno;
    return 0;
}

}  // namespace vost::device
