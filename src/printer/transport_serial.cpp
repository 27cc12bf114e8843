#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>

#include "printer/transport.hpp"

namespace vost::printer::transport {
namespace {

// The path comes from the page: only a character device may be opened at all, so a regular
// file, a directory or a pipe can never receive the bytes.
std::expected<dev_t, std::string> character_device(const std::string& port) {
    struct stat info {};
    if (::stat(port.c_str(), &info) != 0)
        return std::unexpected(net::error_text(errno));
    if (!S_ISCHR(info.st_mode))
        return std::unexpected(std::string("not a serial device"));
    return info.st_rdev;
}

}  // namespace

std::expected<std::unique_ptr<SerialTransport>, std::string> SerialTransport::open(
    const std::string& port, std::uint32_t baud_rate, std::chrono::milliseconds write_timeout) {
    auto refuse = [&](std::string_view reason) {
        return std::unexpected(fmt::format("Serial '{}' açılamadı: {}", port, reason));
    };
    auto checked = character_device(port);
    if (!checked)
        return refuse(checked.error());

    device::SerialPortOptions options;
    options.baud_rate = baud_rate;
    options.data_bits = 8;
    options.parity = device::SerialParity::None;
    options.stop_bits = 1;
    options.flow_control = device::SerialFlowControl::None;
    // The port refuses what does not take terminal settings.
    auto opened = device::SerialPort::open(port, options);
    if (!opened)
        return refuse(opened.error().message);

    // The path may have been swapped between the check and the open.
    struct stat info {};
    if (::fstat(opened->native_handle(), &info) != 0 || !S_ISCHR(info.st_mode) ||
        info.st_rdev != *checked) {
        return refuse("not a serial device");
    }
    return std::unique_ptr<SerialTransport>(new SerialTransport(std::move(*opened), write_timeout));
}

std::expected<void, std::string> SerialTransport::write_all(std::span<const std::uint8_t> bytes) {
    auto written = port_.write_all(bytes, write_timeout_);
    if (!written)
        return std::unexpected(fmt::format("Serial write başarısız: {}", written.error().message));
    return {};
}

}  // namespace vost::printer::transport
