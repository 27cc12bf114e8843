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

namespace vost::printer::net {

// Owns one file descriptor; closes it when dropped.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() noexcept;
    // Gives up ownership without closing.
    int release() noexcept { return std::exchange(fd_, -1); }

  private:
    int fd_ = -1;
};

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
