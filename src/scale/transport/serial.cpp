/*
 * Carries scale traffic over a serial port and gives the factory its serial half. Opening fits the
 * settings to the port options first, then turns a port error into a TransportError whose kind
 * tells the caller how to react. An open transport owns its port, and its reads and writes share
 * one stored time-out. The factory methods move the result to the heap or fall back to an empty
 * list.
 */
#include "scale/transport/serial.hpp"

#include <fmt/format.h>

#include "platform/log.hpp"

namespace vost::scale {

std::expected<SerialTransport, TransportError> SerialTransport::open(
    const std::string& port, const SerialSettings& settings) {
    device::SerialPortOptions options;
    options.baud_rate = settings.baud_rate;
    // The braces keep both arms std::uint8_t; a plain 8 would make the whole expression an int.
    options.data_bits =
        settings.data_bits >= 5 && settings.data_bits <= 7 ? settings.data_bits : std::uint8_t{8};
    options.parity = settings.parity == Parity::Even  ? device::SerialParity::Even
                     : settings.parity == Parity::Odd ? device::SerialParity::Odd
                                                      : device::SerialParity::None;
    options.stop_bits = settings.stop_bits == 2 ? 2 : 1;
    options.flow_control = device::SerialFlowControl::None;
    options.exclusive = true;
    options.raise_dtr = true;

    auto opened = device::SerialPort::open(port, options);
    if (!opened) {
        const auto& error = opened.error();
        switch (error.kind) {
            // A missing device is Disconnected, the kind that leads to a reconnect, while the
            // other open failures are Io.
            case device::SerialError::Kind::NoSuchDevice:
                return std::unexpected(TransportError::disconnected(port));
            case device::SerialError::Kind::PermissionDenied:
                return std::unexpected(TransportError::io(fmt::format(
                    "{} erişim reddedildi — port başka bir program tarafından açık olabilir",
                    port)));
            default:
                return std::unexpected(
                    TransportError::io(fmt::format("{} açılamadı: {}", port, error.message)));
        }
    }
    // Some scales only talk with RTS up; adapters without the line are fine as they are.
    (void)opened->set_rts(true);
    return SerialTransport(std::move(*opened), fmt::format("{} @ {}", port, settings.describe()));
}

std::expected<std::size_t, TransportError> SerialTransport::read(
    std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
    // Stored before reading because write() takes no time-out of its own and reuses this one. A
    // write before the first read uses kDefaultTimeout, 100 ms.
    timeout_ = timeout;
    auto n = port_.read(buffer, timeout);
    if (!n)
        return std::unexpected(TransportError::disconnected(n.error().message));
    return *n;
}

std::expected<void, TransportError> SerialTransport::write(std::span<const std::uint8_t> bytes) {
    auto written = port_.write_all(bytes, timeout_);
    // Flushes only after a complete write and reuses the variable, so the one check below covers a
    // failure of either step.
    if (written)
        written = port_.flush();
    if (!written)
        return std::unexpected(TransportError::io(written.error().message));
    return {};
}

std::expected<std::unique_ptr<ScaleTransport>, TransportError> SystemTransportFactory::open_serial(
    const std::string& port, const SerialSettings& settings) const {
    auto opened = SerialTransport::open(port, settings);
    if (!opened)
        return std::unexpected(opened.error());
    return std::make_unique<SerialTransport>(std::move(*opened));
}

std::vector<device::SerialPortInfo> SystemTransportFactory::serial_ports() const {
    auto ports = device::serial_ports::list();
    if (!ports) {
        platform::log_warn("scale.discovery", "seri port listesi alınamadı: {}", ports.error());
        return {};
    }
    // Moves the vector out of the local result instead of copying it. For the caller, an empty
    // list can mean either no ports or the failure logged above.
    return std::move(*ports);
}

}  // namespace vost::scale
