/*
 * Opens a terminal device in raw mode and moves bytes through its non-blocking descriptor. The
 * open step hands the new descriptor to a SerialPort at once, so an early error return closes it,
 * and then applies the settings in one or two steps, depending on whether the rate has a termios
 * constant. Reading polls before it touches the device, while writing tries first and polls when
 * the queue is full. Failures become a SerialError whose kind depends on the phase: the same errno
 * can mean an absent device while opening and a disconnected one later.
 */
#include "device/serial_port.hpp"

#include "device/line_rate.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace vost::device {
namespace {

std::string errno_text(int err) {
    char buffer[256];
    // GNU strerror_r returns the text (maybe not in buffer); the XSI one fills the buffer.
    auto result = strerror_r(err, buffer, sizeof buffer);
    if constexpr (std::is_same_v<decltype(result), char*>) {
        // The text may lie in the local buffer; the std::string return value copies it before the
        // buffer goes out of scope.
        return result;
    } else {
        return result == 0 ? std::string(buffer) : "error " + std::to_string(err);
    }
}

SerialError system_error(SerialError::Kind kind, int err) {
    return SerialError{kind, errno_text(err), err};
}

// Sorts errors met while opening and configuring. ENXIO and ENODEV mean here that there is no such
// device, whereas is_hang_up reads them as a lost connection once the port is in use; EIO stays a
// plain Io failure here.
SerialError open_error(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return system_error(SerialError::Kind::NoSuchDevice, err);
        case EACCES:
        case EPERM:
        case EBUSY:  // held by another program (TIOCEXCL)
            return system_error(SerialError::Kind::PermissionDenied, err);
        default:
            return system_error(SerialError::Kind::Io, err);
    }
}

// A device that went away while open answers with one of these.
bool is_hang_up(int err) {
    return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE || err == EBADF;
}

// Finds the termios constant for a numeric rate, since speed_t values need not equal the rate
// itself. The higher rates are compiled in where the platform defines them. An empty result, as
// for 14400 or 250000, is no error: it sends open() to set_custom_line_rate.
std::optional<speed_t> speed_constant(std::uint32_t baud) {
    struct Entry {
        std::uint32_t baud;
        speed_t speed;
    };
    static constexpr Entry table[] = {
        {50, B50},           {75, B75},         {110, B110},       {134, B134},     {150, B150},
        {200, B200},         {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
        {2400, B2400},       {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
        {57600, B57600},     {115200, B115200}, {230400, B230400},
#ifdef B460800
        {460800, B460800},
#endif
#ifdef B500000
        {500000, B500000},
#endif
#ifdef B576000
        {576000, B576000},
#endif
#ifdef B921600
        {921600, B921600},
#endif
#ifdef B1000000
        {1000000, B1000000},
#endif
#ifdef B1152000
        {1152000, B1152000},
#endif
#ifdef B1500000
        {1500000, B1500000},
#endif
#ifdef B2000000
        {2000000, B2000000},
#endif
    };
    for (const auto& e : table)
        if (e.baud == baud)
            return e.speed;
    return std::nullopt;
}

// Any value other than 5, 6 or 7 gives eight data bits, so a wrong number is not reported.
tcflag_t size_flag(std::uint8_t data_bits) {
    switch (data_bits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

// Fits a duration into the int that poll() takes. Negative values become 0, because poll() would
// take them as an endless wait; values above 0x7fffffff ms (about 24.8 days) are cut to that.
int poll_timeout_ms(std::chrono::milliseconds timeout) {
    if (timeout.count() <= 0)
        return 0;
    if (timeout.count() > 0x7fffffff)
        return 0x7fffffff;
    return static_cast<int>(timeout.count());
}

}  // namespace

std::expected<SerialPort, SerialError> SerialPort::open(const std::string& path,
                                                        const SerialPortOptions& options) {
    // Rate 0 would mean "hang up", not a line speed.
    if (options.baud_rate == 0)
        return std::unexpected(
            SerialError{SerialError::Kind::InvalidSettings, "unsupported baud rate 0"});
    const auto speed = speed_constant(options.baud_rate);

    // O_NONBLOCK keeps the open itself from waiting for a carrier and lets read and write return
    // EAGAIN instead of blocking. O_CLOEXEC keeps the descriptor out of programs started later,
    // which would otherwise hold the port open.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(open_error(errno));
    // From here on the port owns the descriptor, and each error return below closes it through the
    // destructor.
    SerialPort port(fd, path);

    // ENOTTY and EINVAL are let through: a path that is no terminal then fails at tcgetattr with
    // the clearer "not a serial device".
    if (options.exclusive && ::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL)
        return std::unexpected(open_error(errno));

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        // Saved first, because building the error text may change errno.
        int err = errno;
        return std::unexpected(err == ENOTTY ? SerialError{SerialError::Kind::InvalidSettings,
                                                           "not a serial device", err}
                                             : open_error(err));
    }
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem status lines, so a missing carrier does not count as a hang-up;
    // CREAD enables the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    // cfmakeraw leaves CS8 set, and the size is a bit field: on Linux CS8 fills all of CSIZE, so
    // ORing CS7 over it would still give eight bits. Hence the clearing before the options are
    // added.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= size_flag(options.data_bits);
    if (options.parity != SerialParity::None) {
        tio.c_cflag |= PARENB;
        if (options.parity == SerialParity::Odd)
            tio.c_cflag |= PARODD;
        // PARENB without PARODD means even parity; INPCK adds the check of received bytes.
        tio.c_iflag |= INPCK;
    }
    if (options.stop_bits == 2)
        tio.c_cflag |= CSTOPB;
    // cfmakeraw clears IXON but not IXOFF or IXANY, which could remain from an earlier user of the
    // device.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (options.flow_control == SerialFlowControl::Hardware)
        tio.c_cflag |= CRTSCTS;
    if (options.flow_control == SerialFlowControl::Software)
        tio.c_iflag |= IXON | IXOFF;
    // Reads are paced by poll(), never by the terminal driver.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // Without a constant the old rate stays in place for now and is replaced after tcsetattr.
    if (speed)
        ::cfsetspeed(&tio, *speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        int err = errno;
        return std::unexpected(err == EINVAL ? system_error(SerialError::Kind::InvalidSettings, err)
                                             : open_error(err));
    }
    // Any other rate the driver accepts is set in a second step.
    if (!speed) {
        // Must follow tcsetattr: the function reads the settings back from the driver and changes
        // just the rate, so the raw mode set above is kept. In the reverse order, tcsetattr would
        // write the old rate over the new one.
        if (int err = set_custom_line_rate(fd, options.baud_rate); err != 0)
            return std::unexpected(err == EINVAL || err == ENOTTY
                                       ? system_error(SerialError::Kind::InvalidSettings, err)
                                       : open_error(err));
    }

    // Pseudo-terminals and some adapters have no modem lines; that is not a reason to fail.
    if (options.raise_dtr)
        (void)port.set_dtr(true);
    // Moving into the result leaves -1 in the local object, so its destructor does not close the
    // descriptor handed out.
    return port;
}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    // Without this check, self-assignment would close the port and lose its descriptor.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

SerialPort::~SerialPort() {
    close();
}

// May be called repeatedly. Resetting to -1 matters because the system reuses descriptor numbers,
// and a second close could hit an unrelated file.
void SerialPort::close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::expected<std::size_t, SerialError> SerialPort::read(std::span<std::uint8_t> buffer,
                                                         std::chrono::milliseconds timeout) {
    // A zero-length read would return 0, which is taken as a hang-up further down.
    if (buffer.empty())
        return 0;
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so retries do not lengthen the wait: with 100 ms, an
    // interruption after 40 ms leaves at most 60 ms. Clamping the time-out first also keeps this
    // sum from overflowing.
    const auto deadline = Clock::now() + std::chrono::milliseconds(poll_timeout_ms(timeout));
    for (;;) {
        pollfd pfd{fd_, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        int ready = ::poll(&pfd, 1, poll_timeout_ms(left));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(system_error(SerialError::Kind::Io, errno));
        }
        if (ready == 0)
            return 0;
        // poll() itself succeeded here and set no errno, so EBADF is supplied by hand.
        if (pfd.revents & POLLNVAL)
            return std::unexpected(system_error(SerialError::Kind::Disconnected, EBADF));

        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n > 0)
            return static_cast<std::size_t>(n);
        if (n == 0) {
            // A terminal answers end-of-file only after a hang-up.
            return std::unexpected(
                SerialError{SerialError::Kind::Disconnected, "device hung up", 0});
        }
        int err = errno;
        if (err == EINTR)
            continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
            // The hang-up flags count only after the read found nothing, so bytes received before
            // the hang-up are still delivered.
            if (pfd.revents & (POLLHUP | POLLERR)) {
                return std::unexpected(
                    SerialError{SerialError::Kind::Disconnected, "device hung up", 0});
            }
            if (Clock::now() >= deadline)
                return 0;
            continue;
        }
        return std::unexpected(system_error(
            is_hang_up(err) ? SerialError::Kind::Disconnected : SerialError::Kind::Io, err));
    }
}

std::expected<void, SerialError> SerialPort::write_all(std::span<const std::uint8_t> bytes,
                                                       std::chrono::milliseconds timeout) {
    // Each pass sends what the queue accepts: of 10 bytes with 4 taken, the next pass starts at
    // the fifth. The time-out applies to each stall, so the whole call may last longer, and after
    // an error part of the data may already be sent.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(n));
            continue;
        }
        // A write of 0 bytes sets no errno; treating it as EAGAIN leads to the poll below instead
        // of a busy loop.
        int err = n < 0 ? errno : EAGAIN;
        if (err == EINTR)
            continue;
        if (err != EAGAIN && err != EWOULDBLOCK) {
            return std::unexpected(system_error(
                is_hang_up(err) ? SerialError::Kind::Disconnected : SerialError::Kind::Io, err));
        }
        pollfd pfd{fd_, POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&pfd, 1, poll_timeout_ms(timeout));
        } while (ready < 0 && errno == EINTR);
        if (ready < 0)
            return std::unexpected(system_error(SerialError::Kind::Io, errno));
        if (ready == 0)
            return std::unexpected(SerialError{SerialError::Kind::TimedOut, "write timed out", 0});
        // If POLLOUT is set as well, the loop writes again and lets that call decide.
        if ((pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLOUT)) {
            return std::unexpected(
                SerialError{SerialError::Kind::Disconnected, "device hung up", 0});
        }
    }
    return {};
}

std::expected<void, SerialError> SerialPort::flush() {
    // tcdrain has no time-out: while flow control holds the output back, this blocks. A signal
    // merely restarts it.
    while (::tcdrain(fd_) != 0) {
        if (errno == EINTR)
            continue;
        int err = errno;
        return std::unexpected(system_error(
            is_hang_up(err) ? SerialError::Kind::Disconnected : SerialError::Kind::Io, err));
    }
    return {};
}

namespace {
// TIOCMBIS and TIOCMBIC raise or lower just the lines in the mask, so changing RTS leaves DTR
// alone and the reverse. A device without modem lines yields an Io error here, which open()
// ignores for DTR.
std::expected<void, SerialError> set_modem_line(int fd, int line, bool level) {
    if (::ioctl(fd, level ? TIOCMBIS : TIOCMBIC, &line) != 0)
        return std::unexpected(system_error(SerialError::Kind::Io, errno));
    return {};
}
}  // namespace

std::expected<void, SerialError> SerialPort::set_rts(bool level) {
    return set_modem_line(fd_, TIOCM_RTS, level);
}

std::expected<void, SerialError> SerialPort::set_dtr(bool level) {
    return set_modem_line(fd_, TIOCM_DTR, level);
}

}  // namespace vost::device
