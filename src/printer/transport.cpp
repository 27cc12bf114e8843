/*
 * Picks the transport for a configured connection and opens it, handing back the common base type
 * so that callers need not know which kind they hold. Each branch passes its own time limits from
 * the options, and an error text from the transport goes through unchanged. System connections are
 * refused here with a fixed text.
 */
#include "printer/transport.hpp"

namespace vost::printer::transport {
namespace {

constexpr const char* kSystemRefused = "System yazıcılar sadece Windows'ta destekleniyor.";

// Moves the concrete pointer into a base pointer, or passes the error on. Deleting through the
// base is sound because its destructor is virtual.
template <class T>
std::expected<TransportPtr, std::string> erase(
    std::expected<std::unique_ptr<T>, std::string> opened) {
    if (!opened)
        return std::unexpected(std::move(opened.error()));
    return TransportPtr(std::move(*opened));
}

}  // namespace

std::expected<std::unique_ptr<SystemTransport>, std::string> SystemTransport::open() {
    return std::unexpected(std::string(kSystemRefused));
}

std::expected<void, std::string> SystemTransport::write_all(std::span<const std::uint8_t>) {
    return std::unexpected(std::string(kSystemRefused));
}

std::expected<TransportPtr, std::string> open_transport(const config::ConnectionConfig& connection,
                                                        const TransportOptions& options) {
    if (auto* usb = std::get_if<config::UsbConnection>(&connection)) {
        return erase(UsbTransport::open(usb->vendor_id, usb->product_id, options.usb_write));
    }
    if (auto* serial = std::get_if<config::SerialConnection>(&connection)) {
        return erase(SerialTransport::open(serial->port, serial->baud_rate, options.serial_write));
    }
    if (auto* tcp = std::get_if<config::TcpConnection>(&connection)) {
        return erase(TcpTransport::open(tcp->ip, tcp->port, options.tcp));
    }
    if (std::holds_alternative<config::SystemConnection>(connection)) {
        return erase(SystemTransport::open());
    }
    // Reached by whichever alternative the tests above do not name, so a newly added connection
    // type would get this BLE text until it has a branch.
    return std::unexpected(
        std::string("BLE bağlantısı senkron transport ile açılamaz (ble modülü kullanılır)."));
}

}  // namespace vost::printer::transport
