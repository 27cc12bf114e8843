/*
 * Runs the serial transport against a pseudo-terminal whose other end plays the scale, so the
 * open, read and write calls are real without any hardware. The settings type is checked first on
 * its own, as text and as JSON, then bytes go both ways through an open port. Open failures are
 * followed up to the ScaleError kind they turn into. The last test forks a process under another
 * user, because the exclusive hold on a port does not stop root.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>

#include "scale/error.hpp"
#include "scale/protocol/protocol.hpp"
#include "scale/transport/serial.hpp"
#include "support/pty_pair.hpp"

namespace vost::scale {
namespace {

using namespace std::chrono_literals;
using testing::PtyPair;

TEST(SerialSettings, DescribeAndJson) {
    EXPECT_EQ((SerialSettings{9600, 8, Parity::None, 1}).describe(), "9600 8N1");
    EXPECT_EQ((SerialSettings{4800, 7, Parity::Even, 1}).describe(), "4800 7E1");
    EXPECT_EQ((SerialSettings{2400, 8, Parity::Odd, 2}).describe(), "2400 8O2");

    // The text goes through from_json and back; ordered_json compares the order of keys too, so
    // the fields must come out in this sequence.
    const auto text = R"({"baudRate":4800,"dataBits":7,"parity":"even","stopBits":1})";
    auto read = SerialSettings::from_json(nlohmann::ordered_json::parse(text));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, (SerialSettings{4800, 7, Parity::Even, 1}));
    EXPECT_EQ(nlohmann::ordered_json(*read), nlohmann::ordered_json::parse(text));

    // The value 264 is chosen because cut to eight bits it would become 8, a valid count, so it
    // has to be refused before any narrowing.
    const std::pair<std::string_view, std::string_view> bad[] = {
        {R"({"baudRate":9600,"dataBits":8,"stopBits":1})", "missing field `parity`"},
        {R"({"baudRate":9600,"dataBits":8,"parity":"mark","stopBits":1})",
         "unknown variant `mark`, expected one of `none`, `even`, `odd`"},
        {R"({"baudRate":9600,"dataBits":264,"parity":"none","stopBits":1})",
         "invalid value: integer `264`, expected u8 at `dataBits`"},
    };
    for (const auto& [json_text, message] : bad) {
        auto result = SerialSettings::from_json(nlohmann::ordered_json::parse(json_text));
        ASSERT_FALSE(result.has_value()) << json_text;
        EXPECT_EQ(result.error(), message);
    }
}

// Does a single read. A failed read is recorded as a test failure and then returns the same empty
// string as silence.
std::string read_text(ScaleTransport& transport, std::chrono::milliseconds timeout = 1000ms) {
    std::array<std::uint8_t, 512> buffer{};
    auto n = transport.read(buffer, timeout);
    EXPECT_TRUE(n.has_value()) << (n ? "" : n.error().display());
    return n ? std::string(buffer.begin(), buffer.begin() + static_cast<long>(*n)) : "";
}

TEST(SerialTransport, TalksToASimulatedScale) {
    PtyPair scale;
    SystemTransportFactory factory;
    auto transport = factory.open_serial(scale.slave_path(), {9600, 8, Parity::None, 1});
    ASSERT_TRUE(transport.has_value()) << transport.error().display();
    EXPECT_EQ((*transport)->describe(), scale.slave_path() + " @ 9600 8N1");
    EXPECT_EQ(scale.output_speed(), B9600);

    scale.send("S S      1.234 g\r\n");
    EXPECT_EQ(read_text(**transport), "S S      1.234 g\r\n");

    const std::string tare = "T\r\n";
    ASSERT_TRUE((*transport)->write(to_bytes(tare)));
    EXPECT_EQ(scale.receive(tare.size(), 1000ms), tare);

    // Silence: 0 bytes, and the port stays open.
    EXPECT_EQ(read_text(**transport, 100ms), "");
    scale.send("x");
    EXPECT_EQ(read_text(**transport), "x");

    // Unplugged: an error, not endless empty reads.
    scale.hang_up();
    std::array<std::uint8_t, 16> buffer{};
    auto failed = (*transport)->read(buffer, 1000ms);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, TransportError::Kind::Disconnected);
}

TEST(SerialTransport, SettingsOutsideTheLineRulesFallBack) {
    PtyPair scale;
    // Data bits 9 become 8, stop bits 3 become 1: the open succeeds.
    auto transport = SerialTransport::open(scale.slave_path(), {19200, 9, Parity::Odd, 3});
    ASSERT_TRUE(transport.has_value()) << transport.error().display();
    EXPECT_EQ(scale.output_speed(), B19200);
    // describe() keeps the numbers asked for, 9 and 3, not the ones the line fell back to.
    EXPECT_EQ(transport->describe(), scale.slave_path() + " @ 19200 9O3");
}

TEST(SerialTransport, OpenErrors) {
    auto missing = SerialTransport::open("/dev/vost-no-such-port", {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), TransportError::disconnected("/dev/vost-no-such-port"));
    EXPECT_EQ(ScaleError::from_transport(missing.error()).kind, ScaleErrorKind::DeviceDisconnected);

    // /dev/null exists but is not a terminal, so the error is Io and becomes ConnectionFailed, not
    // a lost device.
    auto not_serial = SerialTransport::open("/dev/null", {});
    ASSERT_FALSE(not_serial.has_value());
    EXPECT_EQ(not_serial.error().kind, TransportError::Kind::Io);
    EXPECT_EQ(not_serial.error().text, "/dev/null açılamadı: not a serial device");
    EXPECT_EQ(ScaleError::from_transport(not_serial.error()).kind,
              ScaleErrorKind::ConnectionFailed);
}

// The hint names the likely cause: another program holds the port (EBUSY for anyone but root).
TEST(SerialTransport, APortHeldByAnotherProgramIsRefusedWithTheHint) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch users";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody";
    PtyPair scale;
    ::chmod(scale.slave_path().c_str(), 0666);
    // Stays open until the child has tried, or the second open would find the port free.
    auto held = SerialTransport::open(scale.slave_path(), {});
    ASSERT_TRUE(held.has_value()) << held.error().display();

    int out[2];
    // An assertion that fails in the child would not reach this process's results, so the child
    // sends its outcome back as text.
    ASSERT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // The group goes first: once the user is no longer root, setgid would be refused. Exit
        // code 90 marks a failed switch.
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(90);
        auto second = SerialTransport::open(scale.slave_path(), {});
        const std::string text = second ? "opened" : second.error().text;
        (void)!::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    // Ends when read returns 0, which needs the write end closed in the parent as well as in the
    // child.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(text, scale.slave_path() +
                        " erişim reddedildi — port başka bir program tarafından açık olabilir");
}

}  // namespace
}  // namespace vost::scale
