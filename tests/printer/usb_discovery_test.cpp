// USB printer discovery with real libusb against devices faked by umockdev.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libusb.h>

#include "dispatch.hpp"
#include "printer/discovery.hpp"
#include "printer/fake_usb_printer.hpp"

using vost::printer::config::UsbDevice;
using vost::testing::FakeUsbPrinters;

namespace vost::printer::config {
// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of
// UsbDevice. Failed comparisons then show the device as JSON.
void PrintTo(const UsbDevice& device, std::ostream* out) {
    *out << nlohmann::ordered_json(device).dump();
}
}  // namespace vost::printer::config

namespace {

struct Fake {
    const char* devnode;
    std::uint16_t vendor, product;
    std::map<std::uint8_t, std::string> strings;  // 1 manufacturer, 2 product, 3 serial
    bool likely;                                  // what the list must make of it
    // Without a node the device is still listed, but its strings cannot be read, so the list must
    // hold its ids alone.
    bool has_node = true;
    bool zero_indexes = false;  // strings exist but the descriptor points at none
};

// Turns a table row into a fake device with one interface and one OUT endpoint, 0x02. A string
// index is set just for strings the row has, because index 0 means "no string" in a USB
// descriptor.
FakeUsbPrinters::Device device(const Fake& f) {
    auto descriptors = vost::testing::usb_descriptors(f.vendor, f.product, {{{0x02}}});
    if (!f.zero_indexes) {
        descriptors = vost::testing::with_string_indexes(
            std::move(descriptors), f.strings.count(1) ? 1 : 0, f.strings.count(2) ? 2 : 0,
            f.strings.count(3) ? 3 : 0);
    }
    FakeUsbPrinters::Device d{f.devnode, std::move(descriptors)};
    d.strings = f.strings;
    d.has_node = f.has_node;
    return d;
}

// The devnodes in the order libusb lists them.
std::vector<std::string> libusb_order() {
    std::vector<std::string> order;
    libusb_context* context = nullptr;
    // An empty order leaves the expected list empty, so the size check in the test fails instead
    // of passing unnoticed.
    if (libusb_init(&context) != 0)
        return order;
    libusb_device** list = nullptr;
    // A failure gives a negative count, which skips the loop and the freeing of the list.
    ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        // Padding to three digits matches the table's spelling: bus 1, address 2 becomes
        // /dev/bus/usb/001/002.
        order.push_back(fmt::format("/dev/bus/usb/{:03}/{:03}", libusb_get_bus_number(list[i]),
                                    libusb_get_device_address(list[i])));
    }
    if (count >= 0)
        libusb_free_device_list(list, 1);
    // The context goes last, since the list and its devices belong to it.
    libusb_exit(context);
    return order;
}

TEST(UsbDiscovery, ListsEachDeviceOnceWithItsStringsLikelyPrintersFirst) {
    // Devices 004 and 005 are equal in all reported fields, while 006 differs in its serial.
    // Device 009 has a string that no index points at, so it must be listed without it and not
    // count as likely.
    const std::vector<Fake> fakes = {
        {"/dev/bus/usb/001/002", 0x046D, 0xC31C, {{1, "Logitech"}, {2, "USB Keyboard"}}, false},
        {"/dev/bus/usb/001/003", 0x04B8, 0x0202, {}, true},
        {"/dev/bus/usb/001/004",
         0x1234,
         0x0001,
         {{1, "ACME"}, {2, "Thermal Receipt Printer"}, {3, "A1"}},
         true},
        {"/dev/bus/usb/001/005",
         0x1234,
         0x0001,
         {{1, "ACME"}, {2, "Thermal Receipt Printer"}, {3, "A1"}},
         true},
        {"/dev/bus/usb/001/006",
         0x1234,
         0x0001,
         {{1, "ACME"}, {2, "Thermal Receipt Printer"}, {3, "A2"}},
         true},
        {"/dev/bus/usb/001/007", 0x0519, 0x0003, {{1, "Star"}, {2, "TSP100"}}, true, false},
        {"/dev/bus/usb/001/008", 0x2222, 0x0002, {{1, ""}, {2, "Composite Device"}}, true},
        {"/dev/bus/usb/001/009", 0x3333, 0x0003, {{1, "Yazici AS"}}, false, true, true},
        {"/dev/bus/usb/001/010", 0x4444, 0x0004, {{1, "ELIF YAZICI"}}, true},
    };
    std::vector<FakeUsbPrinters::Device> devices;
    for (const auto& f : fakes)
        devices.push_back(device(f));
    FakeUsbPrinters fake(devices);

    // What the list must hold, built from libusb's order and the table above.
    auto record = [](const Fake& f) {
        UsbDevice d{f.vendor, f.product, {}, {}, {}};
        if (!f.has_node || f.zero_indexes)
            return d;
        auto text = [&](std::uint8_t i) -> std::optional<std::string> {
            auto it = f.strings.find(i);
            // An empty string counts as absent, so device 008 is expected without a manufacturer.
            if (it == f.strings.end() || it->second.empty())
                return std::nullopt;
            return it->second;
        };
        d.manufacturer = text(1);
        d.product = text(2);
        d.serial = text(3);
        return d;
    };
    std::vector<UsbDevice> likely, other;
    // Walks libusb's order and not the table's, because the two may differ and the list must keep
    // libusb's order within each group.
    for (const auto& devnode : libusb_order()) {
        auto f = std::find_if(fakes.begin(), fakes.end(),
                              [&](const Fake& x) { return devnode == x.devnode; });
        ASSERT_NE(f, fakes.end()) << devnode;
        auto d = record(*f);
        auto& group = f->likely ? likely : other;
        // Whole records are compared, so the first twin seen stays and the second is dropped,
        // whichever of them libusb lists first.
        if (std::find(likely.begin(), likely.end(), d) == likely.end() &&
            std::find(other.begin(), other.end(), d) == other.end())
            group.push_back(d);
    }
    std::vector<UsbDevice> expected = likely;
    expected.insert(expected.end(), other.begin(), other.end());
    // Nine rows less one twin leave eight. This guards the expectation itself before it is
    // compared with the real answer.
    ASSERT_EQ(expected.size(), fakes.size() - 1);  // the twin with serial A1 is dropped

    auto found = vost::printer::discovery::discover_usb();
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_EQ(*found, expected);
}

TEST(UsbDiscovery, AnswersThroughTheCommandTableWithOnlyThePresentKeys) {
    FakeUsbPrinters fake(
        {device({"/dev/bus/usb/001/002", 0x04B8, 0x0E15, {{1, "EPSON"}, {2, "TM-T20II"}}, true}),
         device({"/dev/bus/usb/001/003", 0x0519, 0x0003, {}, true})});
    vost::testing::Dispatcher dispatcher;
    auto answer = dispatcher.invoke("discover_usb_printers", vost::platform::Json::object());
    ASSERT_TRUE(answer.ok) << answer.value.dump();
    // Both devices are likely printers, so libusb's order decides and either sequence is right.
    // The ids appear in decimal, 0x04B8 as 1208 and 0x0519 as 1305, and a missing string leaves
    // its key out instead of giving null.
    EXPECT_THAT(
        answer.value.dump(),
        ::testing::AnyOf(
            R"([{"vendorId":1208,"productId":3605,"manufacturer":"EPSON","product":"TM-T20II"},{"vendorId":1305,"productId":3}])",
            R"([{"vendorId":1305,"productId":3},{"vendorId":1208,"productId":3605,"manufacturer":"EPSON","product":"TM-T20II"}])"));
}

}  // namespace
