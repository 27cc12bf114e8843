/*
 * Opens a USB device by vendor and product id through libusb and sends bytes to it, one bulk OUT
 * transfer per call. Opening stores the context, the handle and the claimed interface in the
 * object one after the other, so an early return leaves the destructor what it has to undo.
 * Writing depends on the handle, endpoint and timeout stored while opening.
 */
#include <fmt/format.h>
#include <libusb.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "printer/transport.hpp"

namespace vost::printer::transport {
namespace {

std::string usb_error_text(int code) {
    return libusb_strerror(code);
}

struct ConfigDescriptorDeleter {
    void operator()(libusb_config_descriptor* descriptor) const {
        libusb_free_config_descriptor(descriptor);
    }
};

}  // namespace

// Releases in the reverse order of opening, since the interface needs the open handle and the
// handle needs its context. Interface 0 is a real one, so a negative number stands for none
// claimed.
UsbTransport::~UsbTransport() {
    if (interface_number_ >= 0)
        libusb_release_interface(handle_, interface_number_);
    if (handle_)
        libusb_close(handle_);
    if (context_)
        libusb_exit(context_);
}

std::expected<std::unique_ptr<UsbTransport>, std::string> UsbTransport::open(
    std::uint16_t vendor_id, std::uint16_t product_id, std::chrono::milliseconds write_timeout) {
    // Whatever has been acquired when a step fails is released by the destructor.
    std::unique_ptr<UsbTransport> transport(new UsbTransport());
    transport->write_timeout_ = write_timeout;
    auto not_found = [&] {
        return std::unexpected(fmt::format("USB {:04X}:{:04X} bulunamadı", vendor_id, product_id));
    };

    // A context of our own per request: nothing is shared between print calls.
    if (libusb_init(&transport->context_) != 0) {
        // Keeps the destructor from calling libusb_exit for an init that failed.
        transport->context_ = nullptr;
        return not_found();
    }
    transport->handle_ =
        libusb_open_device_with_vid_pid(transport->context_, vendor_id, product_id);
    if (!transport->handle_)
        return not_found();

    libusb_config_descriptor* raw_descriptor = nullptr;
    int rc =
        libusb_get_config_descriptor(libusb_get_device(transport->handle_), 0, &raw_descriptor);
    if (rc != 0)
        return std::unexpected(usb_error_text(rc));
    // Frees the descriptor on every return below; interface and setting refer into it, so it must
    // outlive them.
    std::unique_ptr<libusb_config_descriptor, ConfigDescriptorDeleter> descriptor(raw_descriptor);

    if (descriptor->bNumInterfaces == 0 || !descriptor->interface) {
        return std::unexpected(std::string("No interface found"));
    }
    const libusb_interface& interface = descriptor->interface[0];
    if (interface.num_altsetting <= 0 || !interface.altsetting) {
        return std::unexpected(std::string("No interface descriptor"));
    }
    const libusb_interface_descriptor& setting = interface.altsetting[0];

    // The first endpoint towards the device, whatever its transfer type.
    std::optional<std::uint8_t> endpoint;
    for (int i = 0; i < setting.bNumEndpoints && setting.endpoint; ++i) {
        std::uint8_t address = setting.endpoint[i].bEndpointAddress;
        // The top bit of the address gives the direction: 0x81 is IN and is skipped, 0x02 is OUT
        // and is taken.
        if ((address & LIBUSB_ENDPOINT_IN) == 0) {
            endpoint = address;
            break;
        }
    }
    if (!endpoint)
        return std::unexpected(std::string("No OUT endpoint found"));

    int number = setting.bInterfaceNumber;
    // Only 1 means a driver is attached; 0 and the negative error codes go straight to the claim.
    if (libusb_kernel_driver_active(transport->handle_, number) == 1) {
        libusb_detach_kernel_driver(transport->handle_, number);  // a failure shows at the claim
    }
    rc = libusb_claim_interface(transport->handle_, number);
    if (rc != 0) {
        return std::unexpected(fmt::format("Could not claim interface: {}", usb_error_text(rc)));
    }
    // Set only after the claim succeeded, so that the destructor does not release an interface it
    // never got.
    transport->interface_number_ = number;
    transport->endpoint_ = *endpoint;
    return transport;
}

std::expected<void, std::string> UsbTransport::write_all(std::span<const std::uint8_t> bytes) {
    // libusb takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::unexpected(
            fmt::format("USB write başarısız: {}", usb_error_text(LIBUSB_ERROR_INVALID_PARAM)));
    }
    int transferred = 0;
    // A timeout of 0 means no limit to libusb, so zero and negative settings become 1 ms.
    auto timeout = static_cast<unsigned>(std::max<long long>(write_timeout_.count(), 1));
    // libusb only reads from the buffer of an OUT transfer.
    int rc = libusb_bulk_transfer(handle_, endpoint_, const_cast<std::uint8_t*>(bytes.data()),
                                  static_cast<int>(bytes.size()), &transferred, timeout);
    if (rc != 0)
        return std::unexpected(fmt::format("USB write başarısız: {}", usb_error_text(rc)));
    return {};
}

}  // namespace vost::printer::transport
