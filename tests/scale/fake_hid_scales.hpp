/*
 * Plays the device side of hidraw for tests: the constructor describes each device to a umockdev
 * testbed and attaches a handler to its node, on_ioctl answers the descriptor requests made when a
 * device is examined, and on_read parks every read. A test then calls report() or unplug(), and
 * these, like on_read, end in serve(), which pairs the oldest waiting read with the oldest report.
 * The queues in nodes_ are shared by test code and callbacks and are used under mutex_, while
 * devices_ is filled during construction and read without it. The object must outlive the
 * handlers, because they hold a plain pointer to it.
 */
#pragma once
// HID devices faked with umockdev: hidraw nodes with their hid and USB parents in a mock /sys and
// /dev that real hidapi enumerates and opens. Reads of a node wait until the test hands the
// device a report, as a scale sends one when its weight changes. The test binary must run under
// umockdev-wrapper.

#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace vost::testing {

// The report descriptor of a point-of-sale scale: one application collection on the scale usage
// page with the six-byte weight report (report id 3).
inline std::vector<std::uint8_t> scale_report_descriptor() {
    return {0x05, 0x8D, 0x09, 0x20, 0xA1, 0x01, 0x85, 0x03, 0x15, 0x00,
            0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x05, 0x81, 0x02, 0xC0};
}

// A keyboard, to show that other HID devices are left out.
inline std::vector<std::uint8_t> keyboard_report_descriptor() {
    return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
            0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0};
}

class FakeHidDevices {
  public:
    // One device to fake. Empty strings leave out the matching USB attribute, though the name and
    // serial entries of the HID parent are still written, only without a value. Another descriptor
    // makes the device something other than a scale.
    struct Device {
        std::string hidraw;  // "hidraw0"
        std::uint16_t vendor = 0;
        std::uint16_t product = 0;
        std::string manufacturer;  // empty: the USB device has none
        std::string product_name;
        std::string serial;
        std::vector<std::uint8_t> descriptor = scale_report_descriptor();
    };

    explicit FakeHidDevices(std::vector<Device> devices) {
        // The preload library redirects access to /sys and /dev into the testbed. Without it the
        // code under test would look at the real devices of the machine, so construction stops
        // before anything is created.
        const char* preload = std::getenv("LD_PRELOAD");
        if (!preload || !std::strstr(preload, "umockdev-preload"))
            throw std::runtime_error("run this test under umockdev-wrapper");
        testbed_ = umockdev_testbed_new();
        // The number goes into the USB path of each device, which keeps two devices with equal ids
        // apart.
        int number = 1;
        for (const auto& device : devices) {
            add(device, number++);
            // The key is the full device path, the same form in which umockdev names the node in
            // the callbacks.
            devices_.emplace(devnode(device), device);
        }
    }

    ~FakeHidDevices() {
        {
            // Reads still parked are failed first, so that code blocked in one returns instead of
            // hanging. The lock covers only this block and is free again before the handlers are
            // released, since their callbacks take it too.
            std::lock_guard lock(mutex_);
            for (auto& [node, state] : nodes_) {
                for (auto* client : state.waiting) {
                    umockdev_ioctl_client_complete(client, -1, EIO);
                    // Gives back the reference that on_read took when it parked the client.
                    g_object_unref(client);
                }
                state.waiting.clear();
            }
        }
        for (auto* handler : handlers_)
            g_object_unref(handler);
        g_object_unref(testbed_);
    }

    // The signal handlers point at this very object and the destructor releases what it holds, so
    // a copy would get no callbacks and would release the same objects a second time.
    FakeHidDevices(const FakeHidDevices&) = delete;
    FakeHidDevices& operator=(const FakeHidDevices&) = delete;

    static std::string devnode(const Device& device) { return "/dev/" + device.hidraw; }

    // The device sends one input report: to a read already waiting, or to the next one.
    void report(const std::string& node, std::vector<std::uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        // The entry is created on first use, so a test may queue reports before anything has
        // opened the node.
        auto& state = nodes_[node];
        state.reports.push_back(std::move(bytes));
        serve(state);
    }

    // The device is unplugged: every read, waiting or later, fails as hidraw then fails.
    void unplug(const std::string& node) {
        std::lock_guard lock(mutex_);
        auto& state = nodes_[node];
        // The flag is never cleared. Reports still queued at this moment are no longer delivered,
        // because serve() looks at the flag first.
        state.unplugged = true;
        serve(state);
    }

    // Reads the code under test issued so far.
    int reads(const std::string& node) {
        std::lock_guard lock(mutex_);
        // Reads are counted when they arrive, so one that is still waiting is included. A node
        // that was never read gives 0.
        return nodes_[node].reads;
    }

  private:
    // After serve() has run, reads and reports are never both left waiting: either no read is
    // parked, or the device is plugged in and its reports are used up.
    struct NodeState {
        std::deque<std::vector<std::uint8_t>> reports;
        // Each client here is held by one reference, which whoever completes it must release.
        std::deque<UMockdevIoctlClient*> waiting;
        bool unplugged = false;
        int reads = 0;
    };

    // Builds the chain that hidapi walks upwards: hidraw node, HID device, USB interface, USB
    // device. For the first device with ids 0922 and 8003 the HID directory is named
    // 0003:0922:8003.0001 and lies below 1-1/1-1:1.0.
    void add(const Device& device, int number) {
        const auto usb = fmt::format("/devices/pci0000:00/0000:00:14.0/usb1/1-{}", number);
        const auto interface = fmt::format("{}/1-{}:1.0", usb, number);
        const auto hid = fmt::format("{}/0003:{:04X}:{:04X}.{:04X}", interface, device.vendor,
                                     device.product, number);
        std::string strings;
        if (!device.manufacturer.empty())
            strings += fmt::format("A: manufacturer={}\\n\n", device.manufacturer);
        if (!device.product_name.empty())
            strings += fmt::format("A: product={}\\n\n", device.product_name);
        if (!device.serial.empty())
            strings += fmt::format("A: serial={}\\n\n", device.serial);
        std::string descriptor;
        // Two hex digits a byte, without separators, so a descriptor of 20 bytes becomes 40
        // characters.
        for (auto b : device.descriptor)
            descriptor += fmt::format("{:02x}", b);
        // Each block that starts with P is one device, and a blank line ends it. The doubled
        // backslash leaves a literal \n in the text, which umockdev turns into the newline that
        // ends a sysfs attribute. The device link climbs from the node past its hidraw directory
        // and the HID device to the interface, then names the HID device again.
        const auto record = fmt::format(
            "P: {usb}\nN: bus/usb/001/{n:03}\nE: DEVNAME=/dev/bus/usb/001/{n:03}\n"
            "E: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\nA: idVendor={vid:04x}\\n\n"
            "A: idProduct={pid:04x}\\n\nA: bcdDevice=0100\\n\n{strings}\n"
            "P: {interface}\nE: DEVTYPE=usb_interface\nE: SUBSYSTEM=usb\n"
            "A: bInterfaceNumber=00\\n\n\n"
            "P: {hid}\nE: SUBSYSTEM=hid\nE: HID_ID=0003:{vid:08X}:{pid:08X}\n"
            "E: HID_NAME={name}\nE: HID_UNIQ={serial}\nH: report_descriptor={descriptor}\n\n"
            "P: {hid}/hidraw/{raw}\nN: {raw}\nE: DEVNAME=/dev/{raw}\nE: SUBSYSTEM=hidraw\n"
            "L: device=../../../{hid_name}\n",
            fmt::arg("usb", usb), fmt::arg("n", number + 1), fmt::arg("vid", device.vendor),
            fmt::arg("pid", device.product), fmt::arg("strings", strings),
            fmt::arg("interface", interface), fmt::arg("hid", hid),
            fmt::arg("name", device.product_name), fmt::arg("serial", device.serial),
            fmt::arg("descriptor", descriptor), fmt::arg("raw", device.hidraw),
            fmt::arg("hid_name", hid.substr(hid.rfind('/') + 1)));
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error))
            fail(error);
        auto* handler = umockdev_ioctl_base_new();
        g_signal_connect(handler, "handle-ioctl", G_CALLBACK(&FakeHidDevices::on_ioctl), this);
        g_signal_connect(handler, "handle-read", G_CALLBACK(&FakeHidDevices::on_read), this);
        if (!umockdev_testbed_attach_ioctl(testbed_, ("/dev/" + device.hidraw).c_str(), handler,
                                           &error))
            fail(error);
        handlers_.push_back(handler);
    }

    // Takes over the error. Its text is copied before the error is freed, because the exception
    // needs it afterwards.
    [[noreturn]] static void fail(GError* error) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("umockdev: " + message);
    }

    // With the lock held: hands queued reports (or the unplug) to waiting reads.
    void serve(NodeState& state) {
        // One report answers one read, in order of arrival. An unplugged device needs no report,
        // so the loop then empties the whole queue of reads.
        while (!state.waiting.empty() && (state.unplugged || !state.reports.empty())) {
            auto* client = state.waiting.front();
            state.waiting.pop_front();
            if (state.unplugged) {
                umockdev_ioctl_client_complete(client, -1, EIO);
            } else {
                auto report = std::move(state.reports.front());
                state.reports.pop_front();
                auto* buffer = umockdev_ioctl_client_get_arg(client);
                // A report longer than the buffer of the reader is cut and the rest is lost; it
                // does not spill into the next read. Six bytes read into a buffer of four return
                // 4.
                const auto length = std::min<std::size_t>(report.size(), buffer->data_len);
                umockdev_ioctl_data_update(buffer, 0, report.data(), static_cast<gint>(length));
                umockdev_ioctl_client_complete(client, static_cast<glong>(length), 0);
            }
            g_object_unref(client);
        }
    }

    static gboolean on_read(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        auto* fake = static_cast<FakeHidDevices*>(self);
        std::lock_guard lock(fake->mutex_);
        auto& state = fake->nodes_[umockdev_ioctl_client_get_devnode(client)];
        ++state.reads;
        // The read is completed later, perhaps long after this callback has returned, so the
        // client needs a reference of its own until then.
        state.waiting.push_back(static_cast<UMockdevIoctlClient*>(g_object_ref(client)));
        fake->serve(state);
        // TRUE tells umockdev that the request is taken care of, even while the read is still
        // waiting.
        return TRUE;
    }

    static gboolean on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        auto* fake = static_cast<FakeHidDevices*>(self);
        const auto it = fake->devices_.find(umockdev_ioctl_client_get_devnode(client));
        const auto request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        if (it == fake->devices_.end()) {
            umockdev_ioctl_client_complete(client, -1, ENODEV);
            return TRUE;
        }
        const auto& descriptor = it->second.descriptor;
        GError* error = nullptr;
        // The size is asked for on its own first, and the caller uses it to request the descriptor
        // itself in the next call.
        if (request == HIDIOCGRDESCSIZE) {
            // The ioctl argument is a pointer, so the memory behind it has to be resolved before
            // an answer can be written there.
            auto* data = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), &error);
            int size = static_cast<int>(descriptor.size());
            umockdev_ioctl_data_update(data, 0, reinterpret_cast<guint8*>(&size), sizeof size);
            umockdev_ioctl_client_complete(client, 0, 0);
        } else if (request == HIDIOCGRDESC) {
            auto* data =
                umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_report_descriptor), &error);
            hidraw_report_descriptor answer{};
            answer.size = static_cast<__u32>(descriptor.size());
            // The descriptor must fit into the fixed array of the kernel structure, as the copy
            // goes by the length of the descriptor alone.
            std::memcpy(answer.value, descriptor.data(), descriptor.size());
            umockdev_ioctl_data_update(data, 0, reinterpret_cast<guint8*>(&answer), sizeof answer);
            umockdev_ioctl_client_complete(client, 0, 0);
        } else {
            // ENOTTY is the usual answer to an ioctl that a device does not know, so callers see
            // an unsupported request and not a broken device.
            umockdev_ioctl_client_complete(client, -1, ENOTTY);
        }
        if (error)
            g_error_free(error);
        return TRUE;
    }

    UMockdevTestbed* testbed_ = nullptr;
    std::vector<UMockdevIoctlBase*> handlers_;
    std::map<std::string, Device> devices_;
    std::mutex mutex_;
    std::map<std::string, NodeState> nodes_;
};

}  // namespace vost::testing
