#include "scale/transport/hid.hpp"

#include <hidapi/hidapi.h>
#ifdef __APPLE__
#include <hidapi/hidapi_darwin.h>
#endif

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace vost::scale {
namespace {

// hidapi is one per process and not thread-safe: enumeration, opening, closing and the error
// texts (the last failure is kept in library-wide state) all go through this lock. Only the
// read of an open device, which touches that device alone, runs without it.
struct HidLibrary {
    std::mutex mutex;
    bool initialised = false;
};

HidLibrary& library() {
    static HidLibrary instance;
    return instance;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

// hidapi's texts are wide strings (UTF-32 here).
std::string from_wide(const wchar_t* text) {
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        const auto c = static_cast<char32_t>(*text);
        const bool valid = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        append_utf8(out, valid ? c : kReplacement);
    }
    return out;
}

// A device text the system gave, or nothing when it gave none or an empty one.
std::optional<std::string> device_text(const wchar_t* text) {
    std::string out = from_wide(text);
    if (out.empty())
        return std::nullopt;
    return out;
}

// Invalid UTF-8 sequences become U+FFFD, one per byte that cannot start a valid sequence.
std::string replace_invalid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t c = 0;
        if (b < 0x80) {
            length = 1;
            c = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
        }
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if (valid && ((length == 3 && c < 0x800) || (length == 4 && c < 0x10000) ||
                      (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            valid = false;
        if (!valid) {
            append_utf8(out, kReplacement);
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

// With the lock held: starts hidapi once per process.
std::expected<void, TransportError> initialise(HidLibrary& hid) {
    if (hid.initialised)
        return {};
    if (hid_init() != 0)
        return std::unexpected(
            TransportError::io(fmt::format("hidapi: {}", from_wide(hid_error(nullptr)))));
#ifdef __APPLE__
    // Let other programs read the same scale.
    hid_darwin_set_open_exclusive(0);
#endif
    hid.initialised = true;
    return {};
}

int timed_read(hid_device* device, unsigned char* data, std::size_t length, int milliseconds) {
    return hid_read_timeout(device, data, length, milliseconds);
}

}  // namespace

std::expected<std::vector<HidDeviceInfo>, TransportError> list_hid_scales() {
    auto& hid = library();
    std::lock_guard lock(hid.mutex);
    if (auto ok = initialise(hid); !ok)
        return std::unexpected(ok.error());
    // No devices and a failed enumeration both come back as null: an empty list.
    std::unique_ptr<hid_device_info, decltype(&hid_free_enumeration)> devices(
        hid_enumerate(0, 0), &hid_free_enumeration);
    std::vector<HidDeviceInfo> scales;
    for (const auto* d = devices.get(); d; d = d->next) {
        if (d->usage_page != kScaleUsagePage)
            continue;
        scales.push_back({replace_invalid_utf8(d->path ? d->path : ""),
                          device_text(d->manufacturer_string), device_text(d->product_string),
                          device_text(d->serial_number), d->vendor_id, d->product_id});
    }
    return scales;
}

void HidTransport::Closer::operator()(hid_device_* device) const {
    std::lock_guard lock(library().mutex);
    hid_close(device);
}

std::expected<HidTransport, TransportError> HidTransport::open(const HidDeviceInfo& device,
                                                               ReportReader reader) {
    const std::string ids = fmt::format("HID {:04X}:{:04X}", device.vendor_id, device.product_id);
    auto& hid = library();
    std::unique_lock lock(hid.mutex);
    if (auto ok = initialise(hid); !ok)
        return std::unexpected(ok.error());
    if (const auto zero = device.path.find('\0'); zero != std::string::npos)
        return std::unexpected(TransportError::io(
            fmt::format("device path contains a zero byte at position {}", zero)));
    hid_device* opened = hid_open_path(device.path.c_str());
    if (!opened)
        return std::unexpected(
            TransportError::io(fmt::format("{}: {}", ids, from_wide(hid_error(nullptr)))));
    lock.unlock();
    return HidTransport(std::unique_ptr<hid_device_, Closer>(opened), ids,
                        reader ? std::move(reader) : ReportReader(&timed_read));
}

std::expected<std::size_t, TransportError> HidTransport::read(std::span<std::uint8_t> buffer,
                                                              std::chrono::milliseconds timeout) {
    // A negative wait would block forever in hidapi.
    const auto milliseconds = std::clamp<std::int64_t>(timeout.count(), 0, INT_MAX);
    const int n =
        reader_(device_.get(), buffer.data(), buffer.size(), static_cast<int>(milliseconds));
    if (n < 0) {
        std::lock_guard lock(library().mutex);
        return std::unexpected(TransportError::disconnected(from_wide(hid_error(device_.get()))));
    }
    return static_cast<std::size_t>(n);
}

std::expected<void, TransportError> HidTransport::write(std::span<const std::uint8_t>) {
    return std::unexpected(TransportError::unsupported("HID teraziler komut almaz"));
}

}  // namespace vost::scale
