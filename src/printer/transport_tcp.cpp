/*
 * Sends print data over a TCP connection. open() normalises and parses the address, connects
 * within one time limit, and sets a second limit on the socket itself, which the kernel then
 * applies to each send in write_all. Error texts quote the normalised address rather than the text
 * as typed.
 */
#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>

#include "printer/transport.hpp"

namespace vost::printer::transport {

std::expected<std::unique_ptr<TcpTransport>, std::string> TcpTransport::open(
    std::string_view ip, std::uint16_t port, const TcpTimeouts& timeouts) {
    std::string address = net::address_text(ip, port);
    auto parsed = net::parse_socket_address(address);
    if (!parsed)
        return std::unexpected(fmt::format("Geçersiz TCP adresi: '{}'", address));

    auto socket = net::connect_with_timeout(*parsed, timeouts.connect);
    if (!socket) {
        return std::unexpected(fmt::format("TCP '{}' bağlantısı başarısız: {}", address,
                                           net::error_text(socket.error())));
    }

    timeval limit{};
    // Zero would mean "never time out" to the kernel.
    auto micros = std::max(std::chrono::duration_cast<std::chrono::microseconds>(timeouts.write),
                           std::chrono::microseconds(1));
    // The limit is split into whole seconds and the rest: 1500 ms becomes 1 s and 500000 µs.
    limit.tv_sec = static_cast<time_t>(micros.count() / 1'000'000);
    limit.tv_usec = static_cast<suseconds_t>(micros.count() % 1'000'000);
    if (::setsockopt(socket->get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
        return std::unexpected(
            fmt::format("TCP write timeout ayarlanamadı: {}", net::error_text(errno)));
    }
    return std::unique_ptr<TcpTransport>(new TcpTransport(std::move(*socket)));
}

std::expected<void, std::string> TcpTransport::write_all(std::span<const std::uint8_t> bytes) {
    // send may take only part of the bytes, so the loop goes on with the rest. Each call gets the
    // full time limit again, which means a slow printer that keeps accepting data can hold the
    // whole write longer than that limit. Empty input succeeds without a send.
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a printer that hung up is an error to report, not a SIGPIPE.
        ssize_t sent = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            // The send time-out ran out: report it as the time-out it is.
            int error = errno == EAGAIN || errno == EWOULDBLOCK ? ETIMEDOUT : errno;
            return std::unexpected(fmt::format("TCP write başarısız: {}", net::error_text(error)));
        }
        if (sent == 0)
            return std::unexpected(
                std::string("TCP write başarısız: failed to write whole buffer"));
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return {};
}

// Ends both directions but keeps the descriptor, which stays with socket_ until the transport is
// destroyed. The result is ignored, as the printer may already have hung up.
void TcpTransport::close() noexcept {
    ::shutdown(socket_.get(), SHUT_RDWR);
}

}  // namespace vost::printer::transport
