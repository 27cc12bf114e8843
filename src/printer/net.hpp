#pragma once
// Numeric TCP addresses and connecting with a time-out: used by the TCP printer transport and by
// the printer connection test and network sweep.

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "util/unique_fd.hpp"

namespace vost::printer::net {

using vost::UniqueFd;

// The host as typed on the page, made usable: white space around it removed, decimal commas
// turned into dots (" 192,168,1,50 " → "192.168.1.50").
std::string normalise_host(std::string_view ip);

// "{host}:{port}" with the host normalised; the text shown in error messages.
std::string address_text(std::string_view ip, std::uint16_t port);

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// "a.b.c.d:port" or "[v6]:port" (an optional numeric scope after %). Host names are never
// resolved: anything else is nullopt.
std::optional<SocketAddress> parse_socket_address(std::string_view text);

// A connected, blocking, close-on-exec stream socket, or the errno of the failure (ETIMEDOUT
// when `timeout` passed first).
std::expected<UniqueFd, int> connect_with_timeout(const SocketAddress& address,
                                                  std::chrono::milliseconds timeout);

// The system's text for an errno value ("Connection refused").
std::string error_text(int error_number);

}  // namespace vost::printer::net
