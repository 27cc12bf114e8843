// USB point-of-sale scales through real hidapi against umockdev-faked hidraw devices: listing,
// opening, reading reports into Weights, unplugging, and the refusals.

#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "fake_hid_scales.hpp"
#include "scale/error.hpp"
#include "scale/protocol/hid_pos.hpp"
#include "scale/transport/hid.hpp"
#include "scale/transport/serial.hpp"

namespace vost::scale {
namespace {

using namespace std::chrono_literals;
using testing::FakeHidDevices;

// umockdev answers a read only once it is issued, so a wait with poll never sees a report: wait
// blocking instead (the fake devices always answer, with a report or with the unplug).
int blocking_read(hid_device_* device, unsigned char* data, std::size_t length, int) {
    // For hidapi a timeout of -1 means waiting without limit. The caller's own timeout is the
    // unnamed last parameter and is dropped, so a test using this reader hangs unless a report or
    // an unplug comes.
    return hid_read_timeout(device, data, length, -1);
}

// The hidraw name is given without its directory; the listing shows it as /dev/hidraw0. The texts
// are the same for all scales made here, so path and ids tell them apart.
FakeHidDevices::Device scale(std::string hidraw, std::uint16_t vendor, std::uint16_t product) {
    return {std::move(hidraw), vendor, product, "Terazi Sanayi", "Posta Terazisi 15", "SN-0001"};
}

// The fake devices must exist before this is called. Throwing makes GoogleTest fail the test at
// once, where front() on an empty list would be undefined behaviour.
HidDeviceInfo first_scale() {
    auto listed = list_hid_scales();
    if (!listed || listed->empty())
        throw std::runtime_error("the fake scale is not listed");
    return listed->front();
}

TEST(HidScales, ListsDevicesOfTheScaleUsagePageInOrder) {
    auto keyboard = scale("hidraw1", 0x1111, 0x2222);
    // The report descriptor is what keeps this device out of the expected list: apart from it, the
    // keyboard is built just like the scale before it.
    keyboard.descriptor = testing::keyboard_report_descriptor();
    auto bare = FakeHidDevices::Device{"hidraw2", 0x7E57, 0x0001, "", "", ""};
    FakeHidDevices fake({scale("hidraw0", 0x1234, 0x5678), keyboard, bare});

    const std::vector<HidDeviceInfo> expected = {
        {"/dev/hidraw0", "Terazi Sanayi", "Posta Terazisi 15", "SN-0001", 0x1234, 0x5678},
        // A device without texts has none, rather than empty ones.
        {"/dev/hidraw2", std::nullopt, std::nullopt, std::nullopt, 0x7E57, 0x0001},
    };
    // The same list is expected from both entries: the free function wraps it in a result that can
    // fail, the factory returns the plain vector.
    auto listed = list_hid_scales();
    ASSERT_TRUE(listed.has_value()) << listed.error().display();
    EXPECT_EQ(*listed, expected);
    EXPECT_EQ(SystemTransportFactory{}.hid_scales(), expected);
}

TEST(HidScales, NoDevicesIsAnEmptyList) {
    FakeHidDevices fake({});
    auto listed = list_hid_scales();
    ASSERT_TRUE(listed.has_value()) << listed.error().display();
    EXPECT_TRUE(listed->empty());
    EXPECT_TRUE(SystemTransportFactory{}.hid_scales().empty());
}

TEST(HidTransport, ReadsReportsIntoWeights) {
    FakeHidDevices fake({scale("hidraw0", 0x0A1B, 0x00C5)});
    // The reader passed here replaces the default one, so the 100 ms given to read below has no
    // effect in this test.
    auto transport = HidTransport::open(first_scale(), &blocking_read);
    ASSERT_TRUE(transport.has_value()) << transport.error().display();
    // The ids are printed as four upper-case hex digits with leading zeros, so 0x00C5 shows as
    // 00C5.
    EXPECT_EQ(transport->describe(), "HID 0A1B:00C5");

    const HidPos protocol;
    FrameBuffer frames(protocol.framing());
    struct Step {
        std::vector<std::uint8_t> report;
        std::optional<Weight> weight;
    };
    using U = WeightUnit;
    const auto ok = WeightStatus::Ok;
    // The second report is 0x000A = 10 with exponent -1, which is 1.0 oz or 28'349'523 micrograms;
    // status 03 makes it unstable.
    const std::vector<Step> steps = {
        {{0x03, 0x04, 0x02, 0xFE, 0x39, 0x30},
         Weight{123'450'000, 2, U::Gram, true, ok, "03 04 02 FE 39 30", "T"}},
        {{0x03, 0x03, 0x0B, 0xFF, 0x0A, 0x00},
         Weight{28'349'523, 1, U::Ounce, false, ok, "03 03 0B FF 0A 00", "T"}},
        {{0x03, 0x01, 0x02, 0x00, 0x00, 0x00}, std::nullopt},  // no weight to report
        {{0x03, 0x06, 0x02, 0x00, 0x00, 0x00},
         Weight::out_of_range(WeightStatus::Overload, U::Gram, "03 06 02 00 00 00", "T")},
    };
    for (const auto& step : steps) {
        // The scale sends its report while the read waits for it.
        const int before = fake.reads("/dev/hidraw0");
        // The count of reads moving past its earlier value shows that the read below has been
        // issued, and then the report is sent. The thread works on locals by reference, so it must
        // end within this step.
        std::thread device([&] {
            while (fake.reads("/dev/hidraw0") == before)
                std::this_thread::sleep_for(1ms);
            fake.report("/dev/hidraw0", step.report);
        });
        // The buffer is larger than a report, so the length that comes back is the report's own
        // size and not a cut-off.
        std::array<std::uint8_t, 64> buffer{};
        auto n = transport->read(buffer, 100ms);
        // Joining comes before the assertions because a failed ASSERT returns from the test, and
        // destroying a thread that is still joinable ends the whole program.
        device.join();
        ASSERT_TRUE(n.has_value()) << n.error().display();
        ASSERT_EQ(*n, step.report.size());
        // This stays empty when the outcome is not a Reading, which is what the step with status
        // 01 expects.
        std::optional<Weight> weight;
        // Just the bytes that arrived are pushed; the rest of the buffer is zero filling and would
        // be framed as more reports.
        for (const auto& frame : frames.push({buffer.data(), *n})) {
            auto outcome = protocol.parse_frame(frame, "T");
            if (auto* reading = std::get_if<Reading>(&outcome))
                weight = reading->weight;
        }
        EXPECT_EQ(weight, step.weight);
    }
}

TEST(HidTransport, AnUnpluggedScaleIsADisconnection) {
    FakeHidDevices fake({scale("hidraw0", 0x0A1B, 0x00C5)});
    auto transport = HidTransport::open(first_scale(), &blocking_read);
    ASSERT_TRUE(transport.has_value()) << transport.error().display();
    // The unplug comes before the read, so the endless wait of blocking_read has something to
    // return for.
    fake.unplug("/dev/hidraw0");
    std::array<std::uint8_t, 64> buffer{};
    auto n = transport->read(buffer, 100ms);
    ASSERT_FALSE(n.has_value());
    // The failed read has to become a disconnection, not a general I/O error, because the error
    // kind checked next is derived from it.
    EXPECT_EQ(n.error(), TransportError::disconnected("Input/output error"));
    EXPECT_EQ(ScaleError::from_transport(n.error()).kind, ScaleErrorKind::DeviceDisconnected);
}

TEST(HidTransport, SilenceIsATimeOut) {
    FakeHidDevices fake({scale("hidraw0", 0x0A1B, 0x00C5)});
    // hidapi's own timed wait: the faked device never becomes readable.
    auto transport = SystemTransportFactory{}.open_hid(first_scale());
    ASSERT_TRUE(transport.has_value()) << transport.error().display();
    std::array<std::uint8_t, 64> buffer{};
    const auto start = std::chrono::steady_clock::now();
    auto n = (*transport)->read(buffer, 150ms);
    ASSERT_TRUE(n.has_value()) << n.error().display();
    // Running out of time is a success with zero bytes, so a caller can tell a quiet scale from a
    // lost one.
    EXPECT_EQ(*n, 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
    // The wait ended without a read being issued on the device.
    EXPECT_EQ(fake.reads("/dev/hidraw0"), 0);
}

TEST(HidTransport, TimeOutsInWholeMillisecondsWithinRange) {
    FakeHidDevices fake({scale("hidraw0", 0x0A1B, 0x00C5)});
    std::vector<int> waits;
    auto transport = HidTransport::open(
        first_scale(), [&](hid_device_*, unsigned char*, std::size_t, int milliseconds) {
            waits.push_back(milliseconds);
            return 0;
        });
    ASSERT_TRUE(transport.has_value()) << transport.error().display();
    std::array<std::uint8_t, 8> buffer{};
    for (auto timeout : {std::chrono::milliseconds(100), std::chrono::milliseconds(1h),
                         std::chrono::milliseconds(24h * 30), std::chrono::milliseconds(-5)}) {
        auto n = transport->read(buffer, timeout);
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(*n, 0u);
    }
    // Thirty days are 2'592'000'000 ms, more than an int holds, and are cut to INT_MAX. -5 becomes
    // 0, since hidapi would take a negative value as a wait without end.
    EXPECT_EQ(waits, (std::vector<int>{100, 3'600'000, INT_MAX, 0}));
}

TEST(HidTransport, TakesNoCommands) {
    FakeHidDevices fake({scale("hidraw0", 0x0A1B, 0x00C5)});
    auto transport = SystemTransportFactory{}.open_hid(first_scale());
    ASSERT_TRUE(transport.has_value()) << transport.error().display();
    EXPECT_EQ((*transport)->describe(), "HID 0A1B:00C5");
    const std::uint8_t tare[] = {'T', '\r', '\n'};
    // The refusal is an error of its own kind rather than a success that drops the bytes. Its
    // display text is the message with the kind put in front.
    auto written = (*transport)->write(tare);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), TransportError::unsupported("HID teraziler komut almaz"));
    EXPECT_EQ(written.error().display(), "desteklenmiyor: HID teraziler komut almaz");
}

TEST(HidTransport, OpenFailures) {
    FakeHidDevices fake({scale("hidraw0", 0x0A1B, 0x00C5)});
    struct Case {
        HidDeviceInfo device;
        std::string text;
    };
    // The second path needs its explicit length of 14: twelve characters, the zero byte at
    // position 12 and an x. Read as a C string it would end at /dev/hidraw0, a device that does
    // exist here, so it has to be refused before it is used as one.
    const Case cases[] = {
        {{"/dev/hidraw7", {}, {}, {}, 0x0A1B, 0x00C5},
         "HID 0A1B:00C5: Failed to open a device with path '/dev/hidraw7': No such file or "
         "directory"},
        {{std::string("/dev/hidraw0\0x", 14), {}, {}, {}, 0x0A1B, 0x00C5},
         "device path contains a zero byte at position 12"},
    };
    // Both failures are I/O errors and map to ConnectionFailed, unlike the unplugged scale above,
    // which maps to DeviceDisconnected.
    for (const auto& c : cases) {
        auto opened = SystemTransportFactory{}.open_hid(c.device);
        ASSERT_FALSE(opened.has_value()) << c.text;
        EXPECT_EQ(opened.error(), TransportError::io(c.text));
        EXPECT_EQ(ScaleError::from_transport(opened.error()).kind,
                  ScaleErrorKind::ConnectionFailed);
    }
}

// Discovery lists while connections open, close and read: hidapi's shared state is only touched
// under its lock, so every answer stays whole.
TEST(HidTransport, ListingWhileOtherThreadsOpenAndRead) {
    FakeHidDevices fake({scale("hidraw0", 0x0A1B, 0x00C5), scale("hidraw1", 0x0A1B, 0x00C6)});
    // This list, taken before any thread starts, is what later listings must equal. The threads
    // share it without a lock because they just read it.
    const auto devices = list_hid_scales().value();
    ASSERT_EQ(devices.size(), 2u);
    // The threads count failures here, and the total is checked once after they are joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run; the other
        // locals are shared by reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (t % 2 == 0) {
                    auto listed = list_hid_scales();
                    if (!listed || *listed != devices)
                        ++failures;
                } else {
                    // The transport lives for one round, so the odd threads open and close 200
                    // times each, switching between both devices while the even threads list.
                    auto transport = HidTransport::open(devices[i % 2]);
                    if (!transport)
                        ++failures;
                    std::array<std::uint8_t, 8> buffer{};
                    // With 0 ms a quiet device gives zero bytes, which is a success; an error is
                    // what counts as a failure.
                    if (transport && !transport->read(buffer, 0ms))
                        ++failures;
                }
            }
        });
    }
    // The joins must come before failures is judged and before the captured locals go out of
    // scope.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace vost::scale
