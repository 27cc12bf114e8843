/*
 * Opens pseudo-terminals through the serial transport and checks delivered bytes, the line speed,
 * refusals and write errors. The failure tests take an open_fds() snapshot, let the transport or
 * the failed result go out of scope or fail to open, and compare a second snapshot. The
 * pseudo-terminal must exist before the first snapshot, or its own descriptors would count as
 * leaks. Regular files, a pipe and a link live in a scratch directory removed at the end of the
 * test.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "open_fds.hpp"
#include "printer/escpos.hpp"
#include "printer/transport.hpp"
#include "support/files.hpp"
#include "support/pty_pair.hpp"

using namespace std::chrono_literals;
using vost::printer::config::SerialConnection;
using vost::printer::transport::open_transport;
using vost::printer::transport::TransportOptions;
using vost::testing::open_fds;
using vost::testing::PtyPair;

namespace {

TransportOptions short_timeouts() {
    TransportOptions options;
    options.serial_write = 200ms;
    return options;
}

class ScratchDir {
  public:
    ScratchDir() {
        // mkdtemp overwrites the six X characters in place, so the name must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/vost-serial-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    // An empty name yields the directory itself with a trailing slash, which the refusal table
    // uses as its directory case.
    std::string operator/(const char* name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

using vost::testing::read_file;

}  // namespace

TEST(SerialTransport, DeliversTheTestPageOverAPseudoTerminal) {
    PtyPair pty;
    auto page = vost::printer::escpos::build_test_page(
        {"Kasa", pty.slave_path() + " @ 19200 baud", "58mm Standart", 384, 18});
    auto transport = open_transport(SerialConnection{pty.slave_path(), 19200});
    ASSERT_TRUE(transport.has_value()) << transport.error();
    // A pseudo-terminal passes bytes whatever its speed, so the setting itself has to be read to
    // show that 19200 was applied.
    EXPECT_EQ(pty.output_speed(), B19200);
    ASSERT_TRUE((*transport)->write_all(page).has_value());
    (*transport)->close();
    // Equality also covers the terminal mode: with output processing on, a line feed in the page
    // would arrive as 0x0d 0x0a.
    auto received = pty.receive(page.size(), 2s);
    EXPECT_EQ(std::vector<std::uint8_t>(received.begin(), received.end()), page);
}

// The port name comes from the page: nothing but a terminal device may receive the bytes.
TEST(SerialTransport, RefusesEverythingButATerminalAndWritesNothing) {
    ScratchDir dir;
    std::string file = dir / "receipt.bin";
    // The temporary stream is destroyed at the end of the statement, so "keep" is on disk before
    // any port is tried.
    std::ofstream(file) << "keep";
    std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader on the pipe would see a writer come and go (POLLHUP) if the pipe were opened.
    int fifo_reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK lets the read end open although no writer exists; a blocking open would wait
    // here.
    ASSERT_GE(fifo_reader, 0);
    std::string link = dir / "link";
    std::filesystem::create_symlink(file, link);
    PtyPair pty;

    struct Case {
        std::string port;
        std::uint32_t baud;
        std::string reason;
    };
    // The link leads to a regular file, so following it must not help. The slave path with a
    // trailing blank is looked up as typed, without trimming. The last row names a real terminal,
    // so its refusal comes from the rate alone.
    const Case cases[] = {
        {file, 9600, "not a serial device"},
        {link, 9600, "not a serial device"},
        {dir / "", 9600, "not a serial device"},
        {fifo, 9600, "not a serial device"},
        {"/dev/null", 9600, "not a serial device"},
        {dir / "absent", 9600, "No such file or directory"},
        {"", 9600, "No such file or directory"},
        {pty.slave_path() + " ", 9600, "No such file or directory"},
        {pty.slave_path(), 0, "unsupported baud rate 0"},
    };
    for (const auto& c : cases) {
        auto before = open_fds();
        auto transport = open_transport(SerialConnection{c.port, c.baud});
        ASSERT_FALSE(transport.has_value()) << c.port;
        EXPECT_EQ(transport.error(), fmt::format("Serial '{}' açılamadı: {}", c.port, c.reason));
        EXPECT_EQ(open_fds(), before) << c.port;
    }
    EXPECT_EQ(read_file(file), "keep");
    // poll reports POLLHUP even though only POLLIN is requested, so a result of 0 rules out both
    // bytes and a departed writer.
    pollfd pfd{fifo_reader, POLLIN, 0};
    EXPECT_EQ(::poll(&pfd, 1, 0), 0) << "the pipe was opened for writing";
    ::close(fifo_reader);
}

TEST(SerialTransport, WriteFailuresGiveTheirMessageAndReleaseThePort) {
    {
        // The printer never takes the bytes: the terminal's queue fills up.
        PtyPair pty;
        auto before = open_fds();
        {
            auto transport =
                open_transport(SerialConnection{pty.slave_path(), 9600}, short_timeouts());
            ASSERT_TRUE(transport.has_value()) << transport.error();
            // 4 << 20 is 4,194,304 bytes, far more than a terminal queue holds, so the write has
            // to wait and runs into the 200 ms limit.
            auto written = (*transport)->write_all(std::vector<std::uint8_t>(4 << 20, 'x'));
            ASSERT_FALSE(written.has_value());
            EXPECT_EQ(written.error(), "Serial write başarısız: write timed out");
        }
        EXPECT_EQ(open_fds(), before);
    }
    {
        // The printer is unplugged after the port was opened.
        PtyPair pty;
        auto before = open_fds();
        // The snapshot still contains the master end, which hang_up() gives up; without this erase
        // the exact comparison below would fail.
        before.erase(pty.master_fd());
        {
            auto transport =
                open_transport(SerialConnection{pty.slave_path(), 9600}, short_timeouts());
            ASSERT_TRUE(transport.has_value()) << transport.error();
            pty.hang_up();
            auto written = (*transport)->write_all(std::vector<std::uint8_t>(64, 'x'));
            ASSERT_FALSE(written.has_value());
            // Just the prefix is compared, leaving the system's own reason for the failure open.
            EXPECT_TRUE(written.error().starts_with("Serial write başarısız: ")) << written.error();
        }
        EXPECT_EQ(open_fds(), before);
    }
}
