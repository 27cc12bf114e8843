/*
 * Drives SerialPort against a pseudo-terminal: the port under test opens the slave path while the
 * test plays the device on the master side. Most tests follow one path: make a PtyPair, open the
 * slave, send or receive on the master, then compare bytes or the kind of the SerialError. Each
 * test builds its own pair, so no line state passes between them. The last test forks a child that
 * drops its root rights, because file modes and exclusive use do not stop root.
 */
#include "device/serial_port.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "line_rate_probe.hpp"
#include "support/pty_pair.hpp"

namespace vost::device {
namespace {

using namespace std::chrono_literals;
using testing::PtyPair;

// Does a single read of up to 512 bytes and returns them as text. A failed read records a test
// failure without stopping the caller and gives back an empty string, so the caller's own
// comparison usually fails too.
std::string read_some(SerialPort& port, std::chrono::milliseconds timeout = 1000ms) {
    std::array<std::uint8_t, 512> buffer{};
    auto n = port.read(buffer, timeout);
    EXPECT_TRUE(n.has_value()) << (n ? "" : n.error().message);
    return n ? std::string(buffer.begin(), buffer.begin() + static_cast<long>(*n)) : "";
}

TEST(SerialPortPty, OpensRawWithTheChosenSpeedAndCarriesBytesBothWays) {
    PtyPair pty;
    SerialPortOptions options;
    options.baud_rate = 4800;
    options.data_bits = 7;
    options.parity = SerialParity::Even;
    auto port = SerialPort::open(pty.slave_path(), options);
    ASSERT_TRUE(port.has_value()) << port.error().message;
    EXPECT_EQ(pty.output_speed(), B4800);

    // Raw mode: CR and LF pass untouched in both directions.
    pty.send("S S   12.345 g\r\n");
    EXPECT_EQ(read_some(*port), "S S   12.345 g\r\n");

    // The other direction: the port writes, and the flush comes before the master is asked for the
    // same three bytes, so a CR or LF changed by output processing would show up here.
    const std::string tare = "T\r\n";
    ASSERT_TRUE(
        port->write_all({reinterpret_cast<const std::uint8_t*>(tare.data()), tare.size()}, 1000ms));
    ASSERT_TRUE(port->flush());
    EXPECT_EQ(pty.receive(3, 1000ms), "T\r\n");
}

// Rates without a B-constant, as scales and printers are configured with them.
TEST(SerialPortPty, OpensAtRatesThatHaveNoConstant) {
    for (std::uint32_t rate : {14400u, 28800u, 250000u}) {
        SCOPED_TRACE(rate);
        PtyPair pty;
        SerialPortOptions options;
        options.baud_rate = rate;
        auto port = SerialPort::open(pty.slave_path(), options);
        ASSERT_TRUE(port.has_value()) << port.error().message;
        // The rate is read back through the master and as a number. The speed constants used with
        // output_speed() in the test above cannot express 14400, 28800 or 250000.
        EXPECT_EQ(probe::output_rate(pty.master_fd()), rate);
        pty.send("x");
        EXPECT_EQ(read_some(*port), "x");
    }
}

TEST(SerialPortPty, ReadReturnsOnlyWhatFitsAndKeepsTheRest) {
    PtyPair pty;
    auto port = SerialPort::open(pty.slave_path(), {});
    ASSERT_TRUE(port.has_value());
    pty.send("abcdef");
    // Six bytes are waiting but only four fit: the first read takes "abcd" and the next one must
    // still find "ef".
    std::array<std::uint8_t, 4> small{};
    auto first = port->read(small, 1000ms);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, 4u);
    EXPECT_EQ(read_some(*port), "ef");
}

TEST(SerialPortPty, SilentLineTimesOutWithZeroBytesAfterWaiting) {
    PtyPair pty;
    auto port = SerialPort::open(pty.slave_path(), {});
    ASSERT_TRUE(port.has_value());
    std::array<std::uint8_t, 16> buffer{};
    // The steady clock is not moved by changes to the system time. The check below accepts 90 ms
    // for a time-out of 100 ms, which leaves room for rounding.
    auto start = std::chrono::steady_clock::now();
    auto n = port->read(buffer, 100ms);
    auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, 0u);
    // It blocked for the time-out rather than returning at once.
    EXPECT_GE(waited, 90ms);
    // The port stays usable after a time-out.
    pty.send("x");
    EXPECT_EQ(read_some(*port), "x");
}

TEST(SerialPortPty, HangUpIsAnErrorNotEndlessEmptyReads) {
    PtyPair pty;
    auto port = SerialPort::open(pty.slave_path(), {});
    ASSERT_TRUE(port.has_value());
    pty.hang_up();
    std::array<std::uint8_t, 16> buffer{};
    // With the other side gone, a result of zero bytes would look just like a quiet line, and a
    // caller that polls would go on for ever. The Disconnected kind is what lets it stop.
    auto n = port->read(buffer, 1000ms);
    ASSERT_FALSE(n.has_value());
    EXPECT_EQ(n.error().kind, SerialError::Kind::Disconnected);
}

TEST(SerialPortPty, WriteGivesUpWhenTheDeviceStopsReading) {
    PtyPair pty;
    auto port = SerialPort::open(pty.slave_path(), {});
    ASSERT_TRUE(port.has_value());
    // Nobody reads the other side: the queue fills and the write times out instead of hanging.
    const std::vector<std::uint8_t> lots(1 << 20, 'x');
    // The buffer holds 1 << 20 = 1048576 bytes, far more than a pty queues, so write_all cannot
    // finish however much it hands over at first.
    auto written = port->write_all(lots, 100ms);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, SerialError::Kind::TimedOut);
}

TEST(SerialPortPty, ControlLinesThatAPtyRefusesDoNotFailTheOpen) {
    PtyPair pty;
    SerialPortOptions options;
    options.raise_dtr = true;
    auto port = SerialPort::open(pty.slave_path(), options);
    ASSERT_TRUE(port.has_value());
    // The pty refuses the modem lines; the caller decides whether that matters.
    EXPECT_FALSE(port->set_rts(true).has_value());
}

TEST(SerialPortErrors, OpenFailuresAreClassified) {
    auto missing = SerialPort::open("/dev/vost-no-such-port", {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, SerialError::Kind::NoSuchDevice);

    // This path exists and can be opened, but it is no terminal, so the failure must come out as
    // wrong settings and not as a missing device.
    auto not_a_tty = SerialPort::open("/dev/null", {});
    ASSERT_FALSE(not_a_tty.has_value());
    EXPECT_EQ(not_a_tty.error().kind, SerialError::Kind::InvalidSettings);

    // The pty itself is fine here, which leaves the zero rate as the only reason for the open to
    // fail.
    SerialPortOptions no_speed;
    no_speed.baud_rate = 0;
    PtyPair pty;
    auto bad_speed = SerialPort::open(pty.slave_path(), no_speed);
    ASSERT_FALSE(bad_speed.has_value());
    EXPECT_EQ(bad_speed.error().kind, SerialError::Kind::InvalidSettings);
}

TEST(SerialPortErrors, MovedPortKeepsItsDescriptor) {
    PtyPair pty;
    auto opened = SerialPort::open(pty.slave_path(), {});
    ASSERT_TRUE(opened.has_value());
    // Taken before the move, since afterwards the descriptor belongs to the new object. The read
    // below shows that the moved port still works and not just that the number was copied.
    int fd = opened->native_handle();
    SerialPort moved = std::move(*opened);
    EXPECT_EQ(moved.native_handle(), fd);
    pty.send("z");
    EXPECT_EQ(read_some(moved), "z");
}

// Opening as an ordinary user shows exclusivity and access refusal; root passes both checks.
TEST(SerialPortErrors, AnotherUserIsRefusedOrFindsThePortBusy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch users";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody";
    PtyPair pty;
    // Has to stay open to the end of the test: its exclusive hold is what the second attempt below
    // runs into.
    auto held = SerialPort::open(pty.slave_path(), {});
    ASSERT_TRUE(held.has_value());

    // Tries the open in a child process, because giving up root cannot be undone in the test
    // itself. The exit status carries the outcome: 0 for opened, 90 when the user could not be
    // switched, the errno for PermissionDenied, and 100 plus the kind for other errors. The child
    // leaves through _exit so that it runs neither the destructors nor the exit handlers it
    // inherited from the test.
    auto open_as_nobody = [&]() -> int {
        pid_t child = ::fork();
        if (child == 0) {
            // The group goes first: once the user id is no longer root, setgid would be refused.
            if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
                ::_exit(90);
            auto port = SerialPort::open(pty.slave_path(), {});
            if (port)
                ::_exit(0);
            // The errno behind a refusal, else a code for the kind.
            if (port.error().kind == SerialError::Kind::PermissionDenied)
                ::_exit(port.error().error_number);
            ::_exit(100 + static_cast<int>(port.error().kind));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child ended by a signal has no exit status and gives -1, which matches no errno.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    ::chmod(pty.slave_path().c_str(), 0600);
    // Mode 0600 shuts out everyone but the owner, so the open fails on the file's permissions.
    // Mode 0666 then lets the child past that check, which leaves the exclusive hold as the one
    // obstacle.
    EXPECT_EQ(open_as_nobody(), EACCES);
    ::chmod(pty.slave_path().c_str(), 0666);
    // The port is held with TIOCEXCL: EBUSY, refused access as well.
    EXPECT_EQ(open_as_nobody(), EBUSY);
}

}  // namespace
}  // namespace vost::device
