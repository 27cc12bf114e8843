/*
 * Sends jobs through the USB transport to faked devices and reads the fake's log to see which
 * interfaces were detached, claimed and released and which bytes arrived where. The fake must
 * exist before a transport is opened and outlive it. The tests that look for leaks take open_fds()
 * after creating the fake, end the transport's scope, and then wait for new descriptors to
 * disappear, because the fake's handler thread closes its ends later.
 */
#include <gtest/gtest.h>
#include <libusb.h>

#include "fake_usb_printer.hpp"
#include "open_fds.hpp"
#include "printer/escpos.hpp"
#include "printer/transport.hpp"

using namespace std::chrono_literals;
using vost::printer::config::UsbConnection;
using vost::printer::transport::open_transport;
using vost::printer::transport::TransportOptions;
using vost::printer::transport::UsbTransport;
using vost::testing::FakeUsbPrinters;
using vost::testing::new_fds_once_settled;
using vost::testing::open_fds;
using vost::testing::usb_descriptors;

namespace {

constexpr std::uint16_t kVendor = 0x04B8, kProduct = 0x0202;

// The outer list holds interfaces and the inner ones their endpoints. Bit 7 of an endpoint address
// marks the IN direction, so 0x81 sends to the host and 0x02 takes the printer's data.
FakeUsbPrinters::Device printer(std::string devnode,
                                std::vector<std::vector<vost::testing::UsbEndpoint>> interfaces = {
                                    {{0x81}, {0x02}}}) {
    return {std::move(devnode), usb_descriptors(kVendor, kProduct, interfaces)};
}

TransportOptions short_timeouts() {
    TransportOptions options;
    // Keeps the row whose transfer never completes down to about 200 ms.
    options.usb_write = 200ms;
    return options;
}

}  // namespace

TEST(UsbTransport, SendsTheTestPageToTheFirstOutEndpointAndReleasesTheInterface) {
    // The printer's only interface lists its IN endpoint first.
    FakeUsbPrinters fake({printer("/dev/bus/usb/001/002")});
    auto page = vost::printer::escpos::build_test_page(
        {"Kasa", "USB 04B8:0202", "80mm Standart", 576, std::nullopt});
    auto before = open_fds();
    {
        // Opened through the class itself because endpoint() is needed below; the open_transport
        // tests stay with the general interface.
        auto transport = UsbTransport::open(kVendor, kProduct);
        ASSERT_TRUE(transport.has_value()) << transport.error();
        EXPECT_EQ((*transport)->endpoint(), 0x02);
        auto written = (*transport)->write_all(page);
        ASSERT_TRUE(written.has_value()) << written.error();
        (*transport)->close();
    }
    EXPECT_EQ(new_fds_once_settled(before), std::set<std::string>{});
    auto log = fake.log();
    // The whole page must arrive as one logged write, not in pieces.
    ASSERT_EQ(log.writes.size(), 1u);
    EXPECT_EQ(log.writes[0].endpoint, 0x02);
    EXPECT_EQ(log.writes[0].bytes, page);
    // The part after # is the interface number, so the same interface 0 has to be claimed once and
    // released once.
    EXPECT_EQ(log.claims, std::vector<std::string>{"/dev/bus/usb/001/002#0"});
    EXPECT_EQ(log.releases, std::vector<std::string>{"/dev/bus/usb/001/002#0"});
    EXPECT_TRUE(log.detaches.empty());
}

TEST(UsbTransport, DetachesAKernelDriverBeforeClaiming) {
    auto device = printer("/dev/bus/usb/001/002");
    // Linux refuses to let a program claim an interface that a kernel driver still holds, so the
    // transport has to detach the driver first.
    device.kernel_driver = true;
    FakeUsbPrinters fake({device});
    auto transport = open_transport(UsbConnection{kVendor, kProduct, {}, {}});
    ASSERT_TRUE(transport.has_value()) << transport.error();
    // Read while the transport is still open, so just the detach and the claim are checked, not
    // the release.
    auto log = fake.log();
    EXPECT_EQ(log.detaches, std::vector<std::string>{"/dev/bus/usb/001/002#0"});
    EXPECT_EQ(log.claims, std::vector<std::string>{"/dev/bus/usb/001/002#0"});
}

TEST(UsbTransport, AnOutEndpointOfAnyTransferTypeIsTaken) {
    // The second value of an endpoint is its transfer type. 0x81 is skipped for its direction, and
    // 0x03 must win over the later 0x04 although it has a type of its own.
    FakeUsbPrinters fake({printer("/dev/bus/usb/001/002", {{{0x81}, {0x03, 0x03}, {0x04}}})});
    auto transport = UsbTransport::open(kVendor, kProduct);
    ASSERT_TRUE(transport.has_value()) << transport.error();
    EXPECT_EQ((*transport)->endpoint(), 0x03);
}

TEST(UsbTransport, OfTwoIdenticalPrintersTheFirstListedIsUsed) {
    FakeUsbPrinters fake({printer("/dev/bus/usb/001/002"), printer("/dev/bus/usb/001/003")});
    // The order in which libusb lists them decides.
    std::string first;
    {
        // A separate context, closed again before the transport opens, asks libusb for the order
        // instead of assuming that 002 comes before 003.
        libusb_context* context = nullptr;
        ASSERT_EQ(libusb_init(&context), 0);
        libusb_device** list = nullptr;
        ssize_t count = libusb_get_device_list(context, &list);
        ASSERT_EQ(count, 2);
        first = fmt::format("/dev/bus/usb/{:03}/{:03}", libusb_get_bus_number(list[0]),
                            libusb_get_device_address(list[0]));
        libusb_free_device_list(list, 1);
        libusb_exit(context);
    }
    auto transport = open_transport(UsbConnection{kVendor, kProduct, {}, {}});
    ASSERT_TRUE(transport.has_value()) << transport.error();
    ASSERT_TRUE((*transport)->write_all(std::vector<std::uint8_t>{0x1b, 0x40}).has_value());
    auto log = fake.log();
    ASSERT_EQ(log.writes.size(), 1u);
    // The two printers share vendor and product ids, so the device node in the log is what tells
    // them apart.
    EXPECT_EQ(log.writes[0].devnode, first);
}

TEST(UsbTransport, FailuresGiveTheirMessageAndLeaveNothingOpen) {
    struct Case {
        const char* what;
        FakeUsbPrinters::Device device;
        std::uint16_t product;
        std::string open_error;  // empty: opens, then the write fails
        std::string write_error;
    };
    auto claimed = printer("/dev/bus/usb/001/002");
    claimed.claimed_elsewhere = true;
    auto stalls = printer("/dev/bus/usb/001/002");
    stalls.bulk = FakeUsbPrinters::Bulk::Stall;
    // The device announces no configuration at all.
    auto unconfigured = printer("/dev/bus/usb/001/002");
    // A USB device descriptor is 18 bytes long and its last byte, at index 17, counts the
    // configurations.
    unconfigured.descriptors[17] = 0;
    auto silent = printer("/dev/bus/usb/001/002");
    silent.bulk = FakeUsbPrinters::Bulk::NeverComplete;
    // The first row asks for product 0x0203 while the device is 0x0202. An interface with just an
    // IN endpoint and a device without interfaces give different messages, so the two cases must
    // stay distinct in the transport. The last two rows open normally and fail in the write.
    const Case cases[] = {
        {"no such device", printer("/dev/bus/usb/001/002"), 0x0203, "USB 04B8:0203 bulunamadı", ""},
        {"only an IN endpoint", printer("/dev/bus/usb/001/002", {{{0x81}}}), kProduct,
         "No OUT endpoint found", ""},
        {"no interface", printer("/dev/bus/usb/001/002", {}), kProduct, "No interface found", ""},
        {"no configuration descriptor", unconfigured, kProduct, "Entity not found", ""},
        {"claimed by another program", claimed, kProduct,
         "Could not claim interface: Resource busy", ""},
        {"a stalled endpoint", stalls, kProduct, "", "USB write başarısız: Pipe error"},
        {"no answer within the time-out", silent, kProduct, "",
         "USB write başarısız: Operation timed out"},
    };
    for (const auto& c : cases) {
        // Each row gets its own fake, since the devices share one node path and the log must start
        // empty.
        FakeUsbPrinters fake({c.device});
        auto before = open_fds();
        {
            auto transport =
                open_transport(UsbConnection{kVendor, c.product, {}, {}}, short_timeouts());
            if (!c.open_error.empty()) {
                ASSERT_FALSE(transport.has_value()) << c.what;
                EXPECT_EQ(transport.error(), c.open_error) << c.what;
            } else {
                ASSERT_TRUE(transport.has_value()) << c.what << ": " << transport.error();
                auto written = (*transport)->write_all(std::vector<std::uint8_t>(100, 0x0a));
                ASSERT_FALSE(written.has_value()) << c.what;
                EXPECT_EQ(written.error(), c.write_error) << c.what;
            }
        }
        // Compares just for new descriptors, because the fake's threads may close some of their
        // own in the meantime.
        EXPECT_EQ(new_fds_once_settled(before), std::set<std::string>{}) << c.what;
        auto log = fake.log();
        // For rows that stop before a claim, two empty lists satisfy this as well.
        EXPECT_EQ(log.releases, log.claims) << c.what;  // whatever was claimed was released
    }
}
