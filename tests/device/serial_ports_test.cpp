/*
 * Checks the steps that need no device: turning a PortDescription into a SerialPortInfo, writing
 * that as a label and as JSON, and filtering a list of ports. The inputs are built by hand, so the
 * tests run alike on any machine and need no special rights.
 */
#include "device/serial_ports.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace vost::device {
namespace {

using Transport = serial_ports::PortDescription::Transport;

// Reduces ports to their names in the given order, so a comparison checks the order as well.
std::vector<std::string> names(const std::vector<SerialPortInfo>& ports) {
    std::vector<std::string> out;
    for (const auto& p : ports)
        out.push_back(p.name);
    return out;
}

TEST(SerialPortInfo, FromPortInfoKeepsOnlyTextsWithSomethingInThem) {
    // The blank manufacturer "  " becomes no value, as does the product that was never set. The
    // serial number " A1B2 " has content and keeps its outer spaces: blanks decide whether a text
    // counts but are not trimmed.
    serial_ports::PortDescription usb{"/dev/ttyUSB0", Transport::Usb, 0x0403,  0x6001,
                                      "  ",           std::nullopt,   " A1B2 "};
    auto info = serial_ports::from_port_info(usb);
    EXPECT_EQ(info.kind,
              (SerialPortKind{UsbPortKind{0x0403, 0x6001, std::nullopt, std::nullopt, " A1B2 "}}));
    EXPECT_EQ(serial_ports::from_port_info({"/dev/rfcomm0", Transport::Bluetooth}).kind,
              SerialPortKind{BluetoothPortKind{}});
    EXPECT_EQ(serial_ports::from_port_info({"/dev/ttyS4", Transport::Pci}).kind,
              SerialPortKind{PciPortKind{}});
    // A native port has no kind of its own and ends up as unknown.
    EXPECT_EQ(serial_ports::from_port_info({"/dev/ttyAMA0", Transport::Native}).kind,
              SerialPortKind{UnknownPortKind{}});
}

TEST(SerialPortInfo, LabelsAndJson) {
    struct Case {
        SerialPortInfo info;
        std::string label;
        nlohmann::ordered_json json;
    };
    // The label shows the ids as four upper-case hex digits, so 0x00ff reads 00FF, while JSON has
    // plain numbers: 0x0403 is 1027 and 0x6001 is 24577. With neither manufacturer nor product the
    // label says USB, and with one of them it shows that one alone. The serial number appears only
    // in JSON, where missing texts leave no key. PCI and unknown ports are labelled by their bare
    // name.
    const Case cases[] = {
        {{"/dev/cu.x", UsbPortKind{0x0403, 0x6001, std::nullopt, std::nullopt, std::nullopt}},
         "/dev/cu.x — USB (0403:6001)",
         {{"name", "/dev/cu.x"}, {"kind", {{"type", "usb"}, {"vid", 1027}, {"pid", 24577}}}}},
        {{"/dev/ttyACM0", UsbPortKind{0x2a3b, 0x00ff, "Ohm", "Balance 2", "S9"}},
         "/dev/ttyACM0 — Ohm Balance 2 (2A3B:00FF)",
         {{"name", "/dev/ttyACM0"},
          {"kind",
           {{"type", "usb"},
            {"vid", 0x2a3b},
            {"pid", 0xff},
            {"manufacturer", "Ohm"},
            {"product", "Balance 2"},
            {"serialNo", "S9"}}}}},
        {{"/dev/ttyUSB1", UsbPortKind{1, 2, std::nullopt, "Only Product", std::nullopt}},
         "/dev/ttyUSB1 — Only Product (0001:0002)",
         {{"name", "/dev/ttyUSB1"},
          {"kind", {{"type", "usb"}, {"vid", 1}, {"pid", 2}, {"product", "Only Product"}}}}},
        {{"/dev/tty.Bluetooth-Incoming-Port", BluetoothPortKind{}},
         "/dev/tty.Bluetooth-Incoming-Port — Bluetooth",
         {{"name", "/dev/tty.Bluetooth-Incoming-Port"}, {"kind", {{"type", "bluetooth"}}}}},
        {{"/dev/ttyS4", PciPortKind{}},
         "/dev/ttyS4",
         {{"name", "/dev/ttyS4"}, {"kind", {{"type", "pci"}}}}},
        {{"/dev/ttyAMA0", UnknownPortKind{}},
         "/dev/ttyAMA0",
         {{"name", "/dev/ttyAMA0"}, {"kind", {{"type", "unknown"}}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.info.display_label(), c.label);
        EXPECT_EQ(nlohmann::ordered_json(c.info), c.json) << c.info.name;
    }
}

TEST(SerialPortInfo, DialInTwinsAreDropped) {
    // Only tty.usbserial-1 goes, since cu.usbserial-1 is in the list too. The rest of the name
    // must match in full: tty.usbserial-10 merely begins alike and stays. So do the Bluetooth
    // port, which has no cu twin here, and ttyUSB0, which lacks the dot.
    std::vector<SerialPortInfo> ports = {
        {"/dev/tty.usbserial-1", UnknownPortKind{}},
        {"/dev/cu.usbserial-1", UnknownPortKind{}},
        {"/dev/tty.Bluetooth-Incoming-Port", BluetoothPortKind{}},
        {"/dev/tty.usbserial-10", UnknownPortKind{}},
        {"/dev/ttyUSB0", UnknownPortKind{}},
    };
    EXPECT_EQ(names(serial_ports::drop_dial_in_twins(ports)),
              (std::vector<std::string>{"/dev/cu.usbserial-1", "/dev/tty.Bluetooth-Incoming-Port",
                                        "/dev/tty.usbserial-10", "/dev/ttyUSB0"}));
}

}  // namespace
}  // namespace vost::device
