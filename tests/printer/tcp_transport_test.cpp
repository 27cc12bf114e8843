/*
 * Runs the TCP transport over real loopback sockets against printers that record, never accept,
 * never read or hang up, and checks the delivered bytes and the error texts. Address parsing is
 * also tested on its own, as are the connection kinds that open_transport refuses. The failure
 * tests compare open_fds() before the open with open_fds() after the transport's scope has ended,
 * so the fake printers must be created before the first snapshot.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <random>

#include "loopback_printer.hpp"
#include "open_fds.hpp"
#include "printer/commands.hpp"
#include "printer/escpos.hpp"
#include "printer/net.hpp"
#include "printer/transport.hpp"

using namespace std::chrono_literals;
using vost::printer::config::TcpConnection;
using vost::printer::transport::open_transport;
using vost::printer::transport::TransportOptions;
using vost::testing::open_fds;

namespace {

TransportOptions short_timeouts() {
    TransportOptions options;
    // Shortens both waits, so the rows that must time out take about 300 ms each.
    options.tcp.connect = 300ms;
    options.tcp.write = 300ms;
    return options;
}

std::vector<std::uint8_t> random_bytes(std::size_t size) {
    // The fixed seed gives the same bytes on each run, so a mismatch can be reproduced.
    std::mt19937 generator(7);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

}  // namespace

TEST(TcpTransport, DeliversTheTestPageToARecordingPrinter) {
    vost::testing::RecordingPrinter printer;
    // As typed on the page: blanks around it, decimal commas.
    TcpConnection connection{" 127,0,0,1 ", printer.port()};
    // The page text holds the address in its plain form, while the connection above holds the
    // typed one; the two need not match for the bytes to be delivered.
    auto page = vost::printer::escpos::build_test_page(
        {"Kasa", fmt::format("127.0.0.1:{}", printer.port()), "80mm Standart", 576, std::nullopt});

    auto transport = open_transport(connection);
    ASSERT_TRUE(transport.has_value()) << transport.error();
    ASSERT_TRUE((*transport)->write_all(page).has_value());
    (*transport)->close();
    // The arrow here reaches the owning pointer, so this destroys the transport, whereas the line
    // above calls the transport's own close(). Destroying it after an explicit close must
    // therefore work too.
    transport->reset();

    EXPECT_EQ(printer.received(), page);
}

TEST(TcpTransport, DeliversALargeJobWhole) {
    vost::testing::RecordingPrinter printer;
    // 8 << 20 is 8,388,608 bytes, more than a socket normally accepts at once, so write_all has to
    // carry on after partial sends. Random content makes a lost, repeated or swapped piece
    // visible.
    auto job = random_bytes(8 << 20);
    auto transport = open_transport(TcpConnection{"127.0.0.1", printer.port()});
    ASSERT_TRUE(transport.has_value()) << transport.error();
    auto written = (*transport)->write_all(job);
    ASSERT_TRUE(written.has_value()) << written.error();
    (*transport)->close();
    EXPECT_EQ(printer.received(), job);
}

TEST(TcpTransport, FailuresGiveTheirMessageAndLeaveNoDescriptorOpen) {
    vost::testing::NeverAcceptingPrinter never_accepts;
    vost::testing::NeverReadingPrinter never_reads;
    // Binding a listener, noting its port and closing it again yields a port where a connect is
    // refused at once instead of timing out.
    std::uint16_t closed_port = [] {
        int fd = vost::testing::loopback_listener(1);
        auto port = vost::testing::local_port(fd);
        ::close(fd);
        return port;
    }();

    struct Case {
        const char* what;
        std::string ip;
        std::uint16_t port;
        std::string open_error;  // empty: opens, then the write fails
        std::string write_error;
    };
    const Case cases[] = {
        {"no answer to the connect", "127.0.0.1", never_accepts.port(),
         fmt::format("TCP '127.0.0.1:{}' bağlantısı başarısız: Connection timed out",
                     never_accepts.port()),
         ""},
        {"nobody listening", "127.0.0.1", closed_port,
         fmt::format("TCP '127.0.0.1:{}' bağlantısı başarısız: Connection refused", closed_port),
         ""},
        {"a printer that never reads", "127.0.0.1", never_reads.port(), "",
         "TCP write başarısız: Connection timed out"},
        {"a host name is not resolved", "localhost", 9100, "Geçersiz TCP adresi: 'localhost:9100'",
         ""},
        {"a host name with blanks", " printer.local ", 9100,
         "Geçersiz TCP adresi: 'printer.local:9100'", ""},
        {"an address with its own port", "1.2.3.4:80", 9100,
         "Geçersiz TCP adresi: '1.2.3.4:80:9100'", ""},
        {"three parts", "192.168.1", 9100, "Geçersiz TCP adresi: '192.168.1:9100'", ""},
        {"a leading zero", "192.168.01.5", 9100, "Geçersiz TCP adresi: '192.168.01.5:9100'", ""},
        {"IPv6 without brackets", "::1", 9100, "Geçersiz TCP adresi: '::1:9100'", ""},
        {"empty", "", 9100, "Geçersiz TCP adresi: ':9100'", ""},
    };
    for (const auto& c : cases) {
        // Taken anew for each row, with the listeners already open, so they appear in both
        // snapshots.
        auto before = open_fds();
        {
            auto transport = open_transport(TcpConnection{c.ip, c.port}, short_timeouts());
            if (!c.open_error.empty()) {
                ASSERT_FALSE(transport.has_value()) << c.what;
                EXPECT_EQ(transport.error(), c.open_error) << c.what;
            } else {
                ASSERT_TRUE(transport.has_value()) << c.what << ": " << transport.error();
                // 16 << 20 is 16,777,216 bytes, meant to outgrow the socket buffers on both ends.
                // A job that fitted into them would be reported as written although the printer
                // never reads.
                auto written = (*transport)->write_all(random_bytes(16 << 20));
                ASSERT_FALSE(written.has_value()) << c.what;
                EXPECT_EQ(written.error(), c.write_error) << c.what;
            }
        }
        // The inner scope has ended, so a transport that did open has been destroyed by now.
        EXPECT_EQ(open_fds(), before) << c.what;
    }
}

TEST(TcpTransport, APrinterThatHangsUpIsAnErrorNotASignal) {
    vost::testing::HangingUpPrinter printer;
    auto before = open_fds();
    {
        auto transport = open_transport(TcpConnection{"127.0.0.1", printer.port()});
        ASSERT_TRUE(transport.has_value()) << transport.error();
        // Writing before the hang-up could succeed, since the kernel would simply buffer the
        // bytes.
        printer.wait_hung_up();
        // Without MSG_NOSIGNAL this write would end the test process with SIGPIPE.
        auto written = (*transport)->write_all(random_bytes(1 << 20));
        ASSERT_FALSE(written.has_value());
        // Which of the two errors appears depends on whether the reset is reported to this send or
        // had already been consumed, so both are accepted.
        EXPECT_TRUE(written.error() == "TCP write başarısız: Connection reset by peer" ||
                    written.error() == "TCP write başarısız: Broken pipe")
            << written.error();
    }
    EXPECT_EQ(open_fds(), before);
}

TEST(TcpAddress, ParsesNumericAddressesOnly) {
    using vost::printer::net::parse_socket_address;
    // The second value is the expected address family, and 0 marks text that must be refused. Port
    // 65535 passes and 65536 does not; an IPv6 address needs brackets and a port, and its scope
    // must be a number, so %2 passes and %eth0 does not.
    const std::pair<const char*, int> cases[] = {
        {"192.168.1.50:9100", AF_INET},
        {"0.0.0.0:0", AF_INET},
        {"255.255.255.255:65535", AF_INET},
        {"[::1]:9100", AF_INET6},
        {"[fe80::1%2]:9100", AF_INET6},
        {"[::ffff:10.0.0.5]:9100", AF_INET6},
        {"192.168.1.50:65536", 0},
        {"192.168.1.50:", 0},
        {"192.168.1.50:+80", 0},
        {"192.168.1.256:9100", 0},
        {"192.168.1.50", 0},
        {"localhost:9100", 0},
        {"[::1]9100", 0},
        {"[::1]", 0},
        {"[fe80::1%eth0]:9100", 0},
        {"[192.168.1.50]:9100", 0},
        {" 192.168.1.50:9100", 0},
    };
    for (auto [text, family] : cases) {
        auto address = parse_socket_address(text);
        if (family == 0) {
            EXPECT_FALSE(address.has_value()) << text;
        } else {
            ASSERT_TRUE(address.has_value()) << text;
            EXPECT_EQ(address->storage.ss_family, family) << text;
        }
    }
    // Blanks and decimal commas are repaired here and not in the parser, which refuses the row
    // with a leading blank above. Text typed by a user therefore has to go through address_text
    // first.
    EXPECT_EQ(vost::printer::net::address_text(" 10,0,0,5\t", 9100), "10.0.0.5:9100");
}

TEST(OpenTransport, RefusesBluetoothAndTheSystemSpooler) {
    auto before = open_fds();
    auto ble = open_transport(vost::printer::config::BleConnection{"AA", {}, "18f0", "2af1"});
    ASSERT_FALSE(ble.has_value());
    EXPECT_EQ(ble.error(),
              "BLE bağlantısı senkron transport ile açılamaz (ble modülü kullanılır).");
    auto system = open_transport(vost::printer::config::SystemConnection{"Kasa"});
    ASSERT_FALSE(system.has_value());
    EXPECT_EQ(system.error(), "System yazıcılar sadece Windows'ta destekleniyor.");
    // One snapshot covers both refusals: neither may open a descriptor on its way to the error.
    EXPECT_EQ(open_fds(), before);
}
