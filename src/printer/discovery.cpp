/*
 * Finds printers over USB, serial ports and the local network. The USB search lists all readable
 * devices and moves likely printers to the front instead of dropping the others. The network sweep
 * starts non-blocking connects to up to 254 hosts, keeps a bounded number in flight and waits for
 * them with poll on the calling thread. The single-host checks use one blocking connect with a
 * timeout. No state outlives a call, and sockets and libusb resources belong to owning objects or
 * are closed in place.
 */
#include "printer/discovery.hpp"

#include <fmt/format.h>
#include <libusb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "device/serial_ports.hpp"
#include "printer/net.hpp"

namespace vost::printer::discovery {
namespace {

using Clock = std::chrono::steady_clock;

// A match on the vendor id is enough by itself. That matters for a device that could not be
// opened, because it has no texts to search.
constexpr std::array<std::uint16_t, 16> kPrinterVendors = {
    0x04B8, 0x0519, 0x1504, 0x0DD4, 0x1D90, 0x154F, 0x2E57, 0x08F0,
    0x1ECA, 0x20D1, 0x0483, 0x067B, 0x0FE6, 0x10C4, 0x0403, 0x1A86};

// Entries must be in lower case, since the text is lowered before the search. They match anywhere
// inside it, so "POS-80" is found through "pos".
constexpr std::array<std::string_view, 8> kPrinterWords = {
    "print", "printer", "pos", "receipt", "thermal", "fiscal", "yazici", "yazıcı"};

bool names_a_printer(const std::optional<std::string>& text) {
    if (!text)
        return false;
    // Descriptor strings are read as ASCII, so ASCII case folding is enough.
    std::string lower = *text;
    // Taking unsigned char keeps bytes above 127 from going negative; they pass through unchanged.
    // No locale is consulted, so "I" becomes "i" on a Turkish system too.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return std::any_of(kPrinterWords.begin(), kPrinterWords.end(), [&](std::string_view word) {
        return lower.find(word) != std::string::npos;
    });
}

std::optional<std::string> read_string(libusb_device_handle* handle, std::uint8_t index) {
    // In USB descriptors index 0 means the device offers no such string, so nothing is asked of
    // it.
    if (index == 0)
        return std::nullopt;
    unsigned char buffer[256];
    int length = libusb_get_string_descriptor_ascii(handle, index, buffer, sizeof buffer);
    // Negative is a libusb error and zero an empty string; both count as absent, so a device that
    // refuses one string is still listed.
    if (length <= 0)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

struct ContextDeleter {
    void operator()(libusb_context* context) const { libusb_exit(context); }
};

struct DeviceListDeleter {
    // The 1 also drops the reference the list holds on each device.
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};

std::string host_text(std::string_view subnet, unsigned host) {
    return fmt::format("{}.{}", subnet, host);
}

// One connect of the sweep, waiting for its answer.
struct Probe {
    // Owned by the probe, so dropping the probe closes the socket and ends a connect still under
    // way.
    net::UniqueFd socket;
    std::size_t index = 0;  // into the sweep's target list
    // Runs from this probe's own connect, not from the start of the sweep, so late hosts get the
    // full timeout too.
    Clock::time_point deadline;
};

}  // namespace

void to_json(nlohmann::ordered_json& json, const DiscoveredNetworkPrinter& printer) {
    json = nlohmann::ordered_json{{"ip", printer.ip}, {"port", printer.port}};
}

bool is_likely_printer(const config::UsbDevice& device) {
    if (std::find(kPrinterVendors.begin(), kPrinterVendors.end(), device.vendor_id) !=
        kPrinterVendors.end()) {
        return true;
    }
    return names_a_printer(device.manufacturer) || names_a_printer(device.product);
}

std::expected<std::vector<config::UsbDevice>, std::string> discover_usb() {
    auto failed = [](int code) {
        return std::unexpected(
            fmt::format("USB kütüphanesi başlatılamadı: {}", libusb_strerror(code)));
    };
    libusb_context* raw_context = nullptr;
    if (int rc = libusb_init(&raw_context); rc != 0)
        return failed(rc);
    // Declared before the list, so it is destroyed after it; libusb wants the list freed before
    // the context is closed.
    std::unique_ptr<libusb_context, ContextDeleter> context(raw_context);

    libusb_device** raw_list = nullptr;
    ssize_t count = libusb_get_device_list(context.get(), &raw_list);
    if (count < 0)
        return failed(static_cast<int>(count));
    std::unique_ptr<libusb_device*, DeviceListDeleter> list(raw_list);

    std::vector<config::UsbDevice> devices;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(raw_list[i], &descriptor) != 0)
            continue;
        config::UsbDevice device{descriptor.idVendor, descriptor.idProduct, {}, {}, {}};
        libusb_device_handle* handle = nullptr;
        // A device held by another driver cannot be opened; it is still listed, by its ids.
        if (libusb_open(raw_list[i], &handle) == 0) {
            device.manufacturer = read_string(handle, descriptor.iManufacturer);
            device.product = read_string(handle, descriptor.iProduct);
            device.serial = read_string(handle, descriptor.iSerialNumber);
            libusb_close(handle);
        }
        // Compares all five fields. Two units of one model stay separate if their serials differ,
        // but merge into one entry when neither serial could be read.
        if (std::find(devices.begin(), devices.end(), device) == devices.end())
            devices.push_back(std::move(device));
    }
    // Stable, so both groups keep the order in which libusb reported them.
    std::stable_partition(devices.begin(), devices.end(), is_likely_printer);
    return devices;
}

std::expected<std::vector<std::string>, std::string> list_serial_ports() {
    auto ports = device::serial_ports::list();
    if (!ports)
        return std::unexpected(ports.error());
    std::vector<std::string> names;
    names.reserve(ports->size());
    for (auto& port : *ports)
        names.push_back(std::move(port.name));
    return names;
}

// An address that cannot be parsed and a host that does not answer both give false.
bool test_tcp(std::string_view ip, std::uint16_t port, std::chrono::milliseconds timeout) {
    auto address = net::parse_socket_address(net::address_text(ip, port));
    if (!address)
        return false;
    // The socket closes as soon as the result goes out of scope.
    return net::connect_with_timeout(*address, timeout).has_value();
}

// Joins the subnet's first three parts with the host number: "192.168.1" and 50 give 192.168.1.50.
// A bad address and a silent host both give nullopt.
std::optional<DiscoveredNetworkPrinter> probe_printer_host(std::string_view subnet,
                                                           std::uint8_t host, std::uint16_t port,
                                                           std::chrono::milliseconds timeout) {
    std::string ip = host_text(subnet, host);
    auto address = net::parse_socket_address(fmt::format("{}:{}", ip, port));
    if (!address)
        return std::nullopt;
    if (!net::connect_with_timeout(*address, timeout))
        return std::nullopt;
    return DiscoveredNetworkPrinter{std::move(ip), port};
}

std::vector<DiscoveredNetworkPrinter> sweep_network(std::string_view subnet, std::uint16_t port,
                                                    const SweepOptions& options) {
    struct Target {
        std::string ip;
        net::SocketAddress address;
        bool answered = false;
    };
    std::vector<Target> targets;
    // Leaves out 0 and 255, the network and broadcast addresses of a /24 subnet. With a malformed
    // subnet no address parses, so the result is empty rather than an error.
    for (unsigned host = 1; host <= 254; ++host) {
        std::string ip = host_text(subnet, host);
        if (auto address = net::parse_socket_address(fmt::format("{}:{}", ip, port)))
            targets.push_back({std::move(ip), *address});
    }

    // At least one, because with a limit of 0 no connect would start and the outer loop would
    // never end.
    const std::size_t limit = std::max<std::size_t>(options.in_flight, 1);
    std::vector<Probe> waiting;
    std::size_t next = 0;
    // Each round fills the free slots, sleeps until a socket reports or the nearest deadline
    // passes, then clears the finished probes. With 64 in flight, a wholly silent subnet takes
    // about four timeouts.
    while (next < targets.size() || !waiting.empty()) {
        while (next < targets.size() && waiting.size() < limit) {
            const auto& address = targets[next].address;
            net::UniqueFd fd(
                ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (!fd) {
                // Out of descriptors because of our own connects: wait for some to finish
                // rather than count the host as silent.
                if ((errno == EMFILE || errno == ENFILE) && !waiting.empty())
                    break;
                // With nothing in flight no descriptor will come free, so the host is skipped to
                // keep the loop moving.
                ++next;
                continue;
            }
            int rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.storage),
                               address.length);
            // A connect may succeed at once. If it is still pending, the socket moves into the
            // waiting list; on other errors it closes at the end of this pass and the host stays
            // unanswered.
            if (rc == 0) {
                targets[next].answered = true;
            } else if (errno == EINPROGRESS || errno == EINTR) {
                waiting.push_back({std::move(fd), next, Clock::now() + options.timeout});
            }
            ++next;
        }
        if (waiting.empty())
            continue;

        auto now = Clock::now();
        auto earliest = std::min_element(waiting.begin(), waiting.end(), [](auto& a, auto& b) {
                            return a.deadline < b.deadline;
                        })->deadline;
        // Rounded up, because 0.4 ms cut down to 0 would make poll return at once, again and
        // again, until the deadline. The clamp below turns an overdue deadline into 0, as a
        // negative timeout would make poll wait forever.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(earliest - now);
        // Entry i belongs to waiting[i], so neither vector may change before the results are read.
        std::vector<pollfd> fds;
        fds.reserve(waiting.size());
        for (const auto& probe : waiting)
            fds.push_back({probe.socket.get(), POLLOUT, 0});
        int ready = ::poll(fds.data(), fds.size(),
                           static_cast<int>(std::clamp<long long>(wait.count(), 0, 1 << 30)));
        if (ready < 0 && errno != EINTR)
            break;  // cannot happen with valid descriptors; give up rather than spin

        now = Clock::now();
        std::vector<Probe> still;
        still.reserve(waiting.size());
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (ready > 0 && fds[i].revents != 0) {
                // A failed connect wakes poll as well, so SO_ERROR has to tell the two apart: 0
                // means connected, anything else is the reason it failed.
                int error = 0;
                socklen_t length = sizeof error;
                if (::getsockopt(waiting[i].socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) ==
                        0 &&
                    error == 0) {
                    targets[waiting[i].index].answered = true;
                }
                continue;  // answered or refused: done either way
            }
            // Tested after the poll result, so an answer that arrives right at the deadline still
            // counts.
            if (now >= waiting[i].deadline)
                continue;  // silent
            still.push_back(std::move(waiting[i]));
        }
        // Destroys the finished probes, which closes their sockets and frees their slots for the
        // next hosts.
        waiting = std::move(still);
    }

    std::vector<DiscoveredNetworkPrinter> found;
    // Walks the targets, not the order of the answers, so the result is sorted by host number.
    for (auto& target : targets) {
        if (target.answered)
            found.push_back({std::move(target.ip), port});
    }
    return found;
}

}  // namespace vost::printer::discovery
