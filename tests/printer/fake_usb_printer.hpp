/*
 * Turns device descriptions into entries on a umockdev testbed, then plays the kernel's side of
 * usbfs for each device node. A test constructs FakeUsbPrinters, runs the code under test and
 * reads log() afterwards. A transfer takes two steps: a submit puts it in pending_, and a later
 * reap writes the outcome into the client's URB and drops the entry. The detaches in log_ are
 * working state as well as a record, since they decide whether a claim is granted. One mutex
 * guards both log_ and pending_.
 */
#pragma once
// USB printers faked with umockdev: the devices appear in a mock /sys and /dev that real libusb
// enumerates and opens, and the usbfs ioctls libusb sends are answered here, bulk transfers
// included. The test binary must run under umockdev-wrapper.

#include <libusb.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace vost::testing {

struct UsbEndpoint {
    std::uint8_t address;            // bit 7 set: IN
    std::uint8_t attributes = 0x02;  // 2 bulk, 3 interrupt
};

// Device, configuration, interface and endpoint descriptors as the kernel shows them in sysfs.
// Each inner vector is one interface of the configuration.
inline std::vector<std::uint8_t> usb_descriptors(
    std::uint16_t vendor, std::uint16_t product,
    const std::vector<std::vector<UsbEndpoint>>& interfaces) {
    // Multi-byte fields are little-endian, so a vendor of 0x1234 is stored as 34 12. The string
    // indexes at offsets 14 to 16 start as 0, which means the device has no such string.
    std::vector<std::uint8_t> d = {18,
                                   1,
                                   0x00,
                                   0x02,
                                   0,
                                   0,
                                   0,
                                   64,
                                   static_cast<std::uint8_t>(vendor),
                                   static_cast<std::uint8_t>(vendor >> 8),
                                   static_cast<std::uint8_t>(product),
                                   static_cast<std::uint8_t>(product >> 8),
                                   0x00,
                                   0x01,
                                   0,
                                   0,
                                   0,
                                   1};
    std::size_t config_start = d.size();
    // Bytes 2 and 3 are the total length of the configuration, unknown until the interfaces and
    // endpoints have been appended, so zeros hold their place.
    d.insert(d.end(), {9, 2, 0, 0, static_cast<std::uint8_t>(interfaces.size()), 1, 0, 0xC0, 50});
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        // The interface number is the position in the outer vector; 7, 1, 2 is the printer class
        // with its bidirectional protocol.
        d.insert(d.end(), {9, 4, static_cast<std::uint8_t>(i), 0,
                           static_cast<std::uint8_t>(interfaces[i].size()), 7, 1, 2, 0});
        for (auto endpoint : interfaces[i]) {
            d.insert(d.end(), {7, 5, endpoint.address, endpoint.attributes, 64, 0, 0});
        }
    }
    // Counts from the configuration descriptor on, without the 18 bytes before it. One interface
    // with two endpoints gives 9 + 9 + 2 * 7 = 32, stored as 32, 0.
    std::size_t total = d.size() - config_start;
    d[config_start + 2] = static_cast<std::uint8_t>(total);
    d[config_start + 3] = static_cast<std::uint8_t>(total >> 8);
    return d;
}

// Sets the device descriptor's string indexes (iManufacturer, iProduct, iSerialNumber).
inline std::vector<std::uint8_t> with_string_indexes(std::vector<std::uint8_t> descriptors,
                                                     std::uint8_t manufacturer,
                                                     std::uint8_t product, std::uint8_t serial) {
    // The offsets are fixed, so the vector needs at least 17 bytes, which any result of
    // usb_descriptors has. The parameter is a copy that is changed and returned.
    descriptors[14] = manufacturer;
    descriptors[15] = product;
    descriptors[16] = serial;
    return descriptors;
}

// Has to exist before the code under test lists devices and to outlive its use of them, because
// the ioctl handlers point back at this object.
class FakeUsbPrinters {
  public:
    // How bulk URBs end when reaped: status 0 with the full length, -EPIPE with length 0, or not
    // at all until the client discards them. Control URBs ignore this setting.
    enum class Bulk { Complete, Stall, NeverComplete };

    struct Device {
        std::string devnode;  // "/dev/bus/usb/001/002"
        std::vector<std::uint8_t> descriptors;
        // The flag covers the whole device, but a detach counts for one interface only: with two
        // interfaces, each must be detached before it can be claimed.
        bool kernel_driver = false;  // a kernel driver holds the interface until detached
        // Makes every claim fail with EBUSY, and a detach does not help.
        bool claimed_elsewhere = false;
        Bulk bulk = Bulk::Complete;
        // String descriptors by index (ASCII texts); a request for any other index stalls.
        std::map<std::uint8_t, std::string> strings = {};
        bool has_node = true;  // without a device node it is listed but cannot be opened
    };

    // Recorded at submit, so a transfer that stalls or never completes is listed with all its
    // bytes too.
    struct BulkWrite {
        std::string devnode;
        std::uint8_t endpoint;
        std::vector<std::uint8_t> bytes;
    };

    struct Log {
        std::vector<BulkWrite> writes;
        // Granted claims only; one refused with EBUSY leaves no entry.
        std::vector<std::string> claims;  // "devnode#interface"
        std::vector<std::string> releases;
        std::vector<std::string> detaches;
    };

    explicit FakeUsbPrinters(std::vector<Device> devices) : devices_(std::move(devices)) {
        const char* preload = std::getenv("LD_PRELOAD");
        if (!preload || !std::strstr(preload, "umockdev-preload")) {
            throw std::runtime_error("run this test under umockdev-wrapper");
        }
        testbed_ = umockdev_testbed_new();
        // Gives each device its own sysfs name and minor number, independent of the address in its
        // devnode.
        int number = 2;
        for (auto& device : devices_) {
            auto bus_path = device.devnode.substr(std::string("/dev/").size());
            unsigned bus = 0, address = 0;
            // %u reads decimal despite leading zeros: "bus/usb/001/010" gives bus 1 and address
            // 10.
            std::sscanf(bus_path.c_str(), "bus/usb/%u/%u", &bus, &address);
            std::string hex;
            for (auto byte : device.descriptors)
                hex += fmt::format("{:02x}", byte);
            // umockdev's text format: P is the sysfs path, N the device node, E a udev property, A
            // a text attribute and H a binary one in hex. The first device, on bus 1, becomes
            // /devices/pci0000:00/usb1/1-2. Leaving out the N line is what keeps a device without
            // a node listed but impossible to open.
            auto record = fmt::format(
                "P: /devices/pci0000:00/usb{0}/{0}-{1}\n{2}E: DEVNAME={3}\nE: "
                "DEVTYPE=usb_device\n"
                "E: SUBSYSTEM=usb\nE: BUSNUM={0:03}\nE: DEVNUM={4:03}\nA: busnum={0}\\n\nA: "
                "devnum={4}\\n\n"
                "A: speed=480\\n\nA: bConfigurationValue=1\\n\nA: dev=189:{5}\\n\nH: "
                "descriptors={6}\n",
                bus, number, device.has_node ? fmt::format("N: {}\n", bus_path) : "",
                device.devnode, address, number, hex);
            GError* error = nullptr;
            if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
                std::string message = error->message;
                g_error_free(error);
                throw std::runtime_error("umockdev: " + message);
            }
            ++number;
            if (!device.has_node)
                continue;
            // One handler per node, all connected to the same callback; handle() tells the devices
            // apart by the devnode of the client.
            auto* handler = umockdev_ioctl_base_new();
            g_signal_connect(handler, "handle-ioctl", G_CALLBACK(&FakeUsbPrinters::on_ioctl), this);
            if (!umockdev_testbed_attach_ioctl(testbed_, device.devnode.c_str(), handler, &error)) {
                std::string message = error->message;
                g_error_free(error);
                throw std::runtime_error("umockdev: " + message);
            }
            handlers_.push_back(handler);
        }
        // Comes last because it opens the devices just added, which already needs their ioctl
        // handlers. It claims nothing and sends no bulk data, so it adds nothing to log_.
        warm_up();
    }

    ~FakeUsbPrinters() {
        for (auto* handler : handlers_)
            g_object_unref(handler);
        // URBs that were submitted but never reaped still hold the reference taken at submit.
        for (auto& urb : pending_)
            g_object_unref(urb.data);
        g_object_unref(testbed_);
    }

    // The signal connections keep a raw `this`, so the object must stay at one address. Deleting
    // the copies also means there is no implicit move.
    FakeUsbPrinters(const FakeUsbPrinters&) = delete;
    FakeUsbPrinters& operator=(const FakeUsbPrinters&) = delete;

    // Returns a snapshot taken under the lock, so a test can keep it while further ioctls are
    // answered.
    Log log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }

  private:
    // umockdev sets up some state of its own (an eventfd) on first use; do that now, so that a
    // test comparing descriptors before and after sees only what the code under test left.
    static void warm_up() {
        libusb_context* context = nullptr;
        if (libusb_init(&context) != 0)
            return;
        libusb_device** list = nullptr;
        ssize_t count = libusb_get_device_list(context, &list);
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_handle* handle = nullptr;
            // Opening fails for a device without a node, which is fine here: the others still get
            // the warm-up.
            if (libusb_open(list[i], &handle) == 0)
                libusb_close(handle);
        }
        // The 1 also drops the reference on each device, which has to happen before the context
        // goes away.
        if (count >= 0)
            libusb_free_device_list(list, 1);
        libusb_exit(context);
    }

    // A URB between submit and reap. `data` carries a reference of its own, since it is needed
    // after the submit ioctl has been answered; the reap or the destructor releases it.
    struct PendingUrb {
        std::string devnode;
        UMockdevIoctlData* data;  // the client's struct usbdevfs_urb
        bool discarded = false;
        bool control = false;
        int control_length = -1;  // bytes answered after the setup packet; -1 stalls
    };

    // The answer to a standard GET_DESCRIPTOR(STRING) request, or nullopt (a stall).
    static std::optional<std::vector<std::uint8_t>> string_descriptor(const Device& device,
                                                                      const std::uint8_t* setup) {
        // wValue is little-endian with the descriptor type in its high byte: bytes 02 03 make
        // 0x0302, a string descriptor with index 2.
        std::uint16_t value = setup[2] | (setup[3] << 8);
        if (setup[0] != 0x80 || setup[1] != 0x06 || (value >> 8) != 0x03)
            return std::nullopt;
        std::uint8_t index = value & 0xFF;
        // Index 0 asks for the list of languages, not a text, and is answered even when `strings`
        // is empty.
        if (index == 0)
            return std::vector<std::uint8_t>{4, 3, 0x09, 0x04};  // English (US)
        auto it = device.strings.find(index);
        if (it == device.strings.end())
            return std::nullopt;
        // The first byte is the total length and the text follows as UTF-16LE. "ABC" gives 8, 3,
        // 'A', 0, 'B', 0, 'C', 0. The length must fit one byte, so a text can have at most 126
        // characters.
        std::vector<std::uint8_t> answer = {static_cast<std::uint8_t>(2 + 2 * it->second.size()),
                                            3};
        for (char c : it->second) {
            answer.push_back(static_cast<std::uint8_t>(c));
            answer.push_back(0);
        }
        return answer;
    }

    // The pointer stays valid because devices_ is not changed after construction. Handlers are
    // attached only to devnodes from devices_, so handle() finds its device.
    const Device* find(const std::string& devnode) const {
        for (const auto& device : devices_) {
            if (device.devnode == devnode)
                return &device;
        }
        return nullptr;
    }

    static gboolean on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        return static_cast<FakeUsbPrinters*>(self)->handle(client);
    }

    // Answers one ioctl under the lock, and each path completes the client exactly once through
    // done().
    gboolean handle(UMockdevIoctlClient* client) {
        std::lock_guard lock(mutex_);
        std::string devnode = umockdev_ioctl_client_get_devnode(client);
        const Device* device = find(devnode);
        gulong request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        // A failing ioctl is result -1 plus the errno value. TRUE tells umockdev that the request
        // has been dealt with.
        auto done = [&](long result, int error) {
            umockdev_ioctl_client_complete(client, result, error);
            return TRUE;
        };
        // `arg` holds the pointer passed to ioctl(); this follows it and fetches `size` bytes of
        // the client's memory. Changes reach the client only through the umockdev_ioctl_data_
        // update and set calls.
        auto resolve = [&](std::size_t size) {
            GError* error = nullptr;
            UMockdevIoctlData* data = umockdev_ioctl_data_resolve(arg, 0, size, &error);
            if (error)
                g_error_free(error);
            return data;
        };

        switch (request) {
            case USBDEVFS_GET_CAPABILITIES: {
                UMockdevIoctlData* data = resolve(sizeof(std::uint32_t));
                // With this capability libusb need not split a large bulk transfer into several
                // URBs, so one transfer shows up as one BulkWrite.
                std::uint32_t caps = USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
                umockdev_ioctl_data_update(data, 0, reinterpret_cast<guint8*>(&caps), sizeof caps);
                return done(0, 0);
            }
            case USBDEVFS_GETDRIVER: {
                UMockdevIoctlData* data = resolve(sizeof(usbdevfs_getdriver));
                auto* query = reinterpret_cast<usbdevfs_getdriver*>(data->data);
                std::string key = fmt::format("{}#{}", devnode, query->interface);
                bool detached = std::find(log_.detaches.begin(), log_.detaches.end(), key) !=
                                log_.detaches.end();
                // ENODATA is how usbfs says that no driver is bound to the interface.
                if (!device->kernel_driver || detached)
                    return done(-1, ENODATA);
                // Starts from the query so that the interface number goes back unchanged next to
                // the driver name.
                usbdevfs_getdriver answer = *query;
                std::strcpy(answer.driver, "usblp");
                umockdev_ioctl_data_update(data, 0, reinterpret_cast<guint8*>(&answer),
                                           sizeof answer);
                return done(0, 0);
            }
            case USBDEVFS_IOCTL: {
                UMockdevIoctlData* data = resolve(sizeof(usbdevfs_ioctl));
                auto* command = reinterpret_cast<usbdevfs_ioctl*>(data->data);
                // USBDEVFS_IOCTL wraps a second request code meant for one interface. Only the
                // disconnect is played; a request to reattach the driver gets ENOTTY, so a detach
                // lasts as long as this object.
                if (command->ioctl_code != static_cast<int>(USBDEVFS_DISCONNECT))
                    return done(-1, ENOTTY);
                log_.detaches.push_back(fmt::format("{}#{}", devnode, command->ifno));
                return done(0, 0);
            }
            case USBDEVFS_CLAIMINTERFACE: {
                UMockdevIoctlData* data = resolve(sizeof(unsigned));
                unsigned number = *reinterpret_cast<unsigned*>(data->data);
                std::string key = fmt::format("{}#{}", devnode, number);
                // The key has the same "devnode#interface" form that the detach stored, for
                // example "/dev/bus/usb/001/002#0".
                bool detached = std::find(log_.detaches.begin(), log_.detaches.end(), key) !=
                                log_.detaches.end();
                if (device->claimed_elsewhere || (device->kernel_driver && !detached)) {
                    return done(-1, EBUSY);
                }
                log_.claims.push_back(key);
                return done(0, 0);
            }
            case USBDEVFS_RELEASEINTERFACE: {
                UMockdevIoctlData* data = resolve(sizeof(unsigned));
                // Succeeds and is logged whether or not the interface was claimed, so a test has
                // to compare releases with claims itself.
                log_.releases.push_back(
                    fmt::format("{}#{}", devnode, *reinterpret_cast<unsigned*>(data->data)));
                return done(0, 0);
            }
            case USBDEVFS_SUBMITURB: {
                UMockdevIoctlData* urb_data = resolve(sizeof(usbdevfs_urb));
                auto* urb = reinterpret_cast<usbdevfs_urb*>(urb_data->data);
                // A control buffer starts with the 8 byte setup packet, followed by room for the
                // data. One shorter than that falls through to EINVAL below.
                if (urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->buffer_length >= 8) {
                    GError* error = nullptr;
                    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
                        urb_data, offsetof(usbdevfs_urb, buffer), urb->buffer_length, &error);
                    if (error)
                        g_error_free(error);
                    if (!buffer)
                        return done(-1, EFAULT);
                    PendingUrb pending{devnode,
                                       static_cast<UMockdevIoctlData*>(g_object_ref(urb_data))};
                    pending.control = true;
                    if (auto answer = string_descriptor(*device, buffer->data)) {
                        std::size_t wanted = buffer->data[6] | (buffer->data[7] << 8);
                        // The answer is cut to what the request asked for and to the room behind
                        // the setup packet. An 8 byte descriptor requested with wLength 2 returns
                        // just its length and type bytes.
                        std::size_t length =
                            std::min({answer->size(), wanted,
                                      static_cast<std::size_t>(urb->buffer_length - 8)});
                        umockdev_ioctl_data_update(buffer, 8, answer->data(), length);
                        pending.control_length = static_cast<int>(length);
                    }
                    // Without an answer control_length is still -1, so the submit succeeds and the
                    // stall appears at the reap, as with a real device.
                    pending_.push_back(pending);
                    return done(0, 0);
                }
                if (urb->type != USBDEVFS_URB_TYPE_BULK)
                    return done(-1, EINVAL);
                GError* error = nullptr;
                UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
                    urb_data, offsetof(usbdevfs_urb, buffer), urb->buffer_length, &error);
                if (error)
                    g_error_free(error);
                if (!buffer)
                    return done(-1, EFAULT);
                log_.writes.push_back(
                    {devnode, urb->endpoint,
                     std::vector<std::uint8_t>(buffer->data, buffer->data + urb->buffer_length)});
                pending_.push_back(
                    {devnode, static_cast<UMockdevIoctlData*>(g_object_ref(urb_data))});
                return done(0, 0);
            }
            case USBDEVFS_DISCARDURB: {
                // The argument is the client's URB address itself.
                gulong address = *reinterpret_cast<gulong*>(arg->data);
                for (auto& urb : pending_) {
                    if (urb.devnode == devnode && urb.data->client_addr == address) {
                        // The entry stays in the queue: the client must still reap the URB, and a
                        // bulk one then reports -ENOENT. A URB already reaped is no longer found
                        // and gives EINVAL.
                        urb.discarded = true;
                        return done(0, 0);
                    }
                }
                return done(-1, EINVAL);
            }
            case USBDEVFS_REAPURB:
            case USBDEVFS_REAPURBNDELAY: {
                // Goes through the queue in submit order, so the oldest URB of this device that
                // may finish is returned first.
                for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                    if (it->devnode != devnode)
                        continue;
                    if (device->bulk == Bulk::NeverComplete && !it->discarded && !it->control)
                        continue;
                    usbdevfs_urb answer = *reinterpret_cast<usbdevfs_urb*>(it->data->data);
                    // Tested before `discarded`, so a control URB reports its prepared answer even
                    // if the client discarded it meanwhile.
                    if (it->control) {
                        answer.status = it->control_length >= 0 ? 0 : -EPIPE;
                        // The setup packet is not counted, and max turns the -1 of a stall into 0.
                        answer.actual_length = std::max(it->control_length, 0);
                    } else if (it->discarded) {
                        answer.status = -ENOENT;
                        answer.actual_length = 0;
                    } else if (device->bulk == Bulk::Stall) {
                        answer.status = -EPIPE;
                        answer.actual_length = 0;
                    } else {
                        answer.status = 0;
                        answer.actual_length = answer.buffer_length;
                    }
                    umockdev_ioctl_data_update(it->data, 0, reinterpret_cast<guint8*>(&answer),
                                               sizeof answer);
                    // The ioctl's own argument is a pointer slot, which receives the client's
                    // address of the finished URB; libusb recognises its transfer by it.
                    UMockdevIoctlData* slot = resolve(sizeof(void*));
                    umockdev_ioctl_data_set_ptr(slot, 0, it->data);
                    g_object_unref(it->data);
                    // Invalidates `it`, so the loop has to be left right here.
                    pending_.erase(it);
                    return done(0, 0);
                }
                // Both reap requests return at once; even the blocking one gets EAGAIN when
                // nothing is ready.
                return done(-1, EAGAIN);
            }
            default:
                return done(-1, ENOTTY);
        }
    }

    std::vector<Device> devices_;
    UMockdevTestbed* testbed_ = nullptr;
    std::vector<UMockdevIoctlBase*> handlers_;
    mutable std::mutex mutex_;
    std::vector<PendingUrb> pending_;
    Log log_;
};

}  // namespace vost::testing
