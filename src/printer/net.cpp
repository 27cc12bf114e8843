/*
 * Turns a typed host and port into a socket address and connects to it within a time limit.
 * Callers join the two with address_text, pass the text to parse_socket_address, and hand the
 * result to connect_with_timeout. Parsing is purely numeric, so no name lookup can block before
 * the timed connect starts. Failures while connecting come back as errno values, which error_text
 * turns into words.
 */
#include "printer/net.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "util/text.hpp"

namespace vost::printer::net {
namespace {

// Accepts one to five digits and nothing else: "09100" is 9100 and "0" passes, while "65536",
// "+80" and "80 " are refused.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, since from_chars stops quietly at the first one
    // that is not a digit.
    if (ec != std::errc() || end != text.data() + text.size() || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// Only a decimal scope number is taken, so an interface name such as "eth0" is refused; a number
// too large for 32 bits fails in from_chars.
std::optional<std::uint32_t> parse_scope(std::string_view text) {
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::string normalise_host(std::string_view ip) {
    std::string host(trim_whitespace(ip));
    std::replace(host.begin(), host.end(), ',', '.');
    return host;
}

std::string address_text(std::string_view ip, std::uint16_t port) {
    return normalise_host(ip) + ":" + std::to_string(port);
}

std::optional<SocketAddress> parse_socket_address(std::string_view text) {
    SocketAddress result;
    if (text.starts_with('[')) {
        auto close = text.find(']');
        // The length test must come before the index, because "[::1]" ends at the bracket and has
        // no character after it.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return std::nullopt;
        }
        auto port = parse_port(text.substr(close + 2));
        if (!port)
            return std::nullopt;
        // For "[fe80::1%2]:9100" the bracket closes at index 10, so this is "fe80::1%2"; the split
        // below leaves scope 2 and "fe80::1" for inet_pton, which would not accept the suffix.
        std::string_view inside = text.substr(1, close - 1);
        std::uint32_t scope = 0;
        if (auto percent = inside.find('%'); percent != std::string_view::npos) {
            auto parsed = parse_scope(inside.substr(percent + 1));
            if (!parsed)
                return std::nullopt;
            scope = *parsed;
            inside = inside.substr(0, percent);
        }
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(*port);
        v6.sin6_scope_id = scope;
        if (::inet_pton(AF_INET6, std::string(inside).c_str(), &v6.sin6_addr) != 1) {
            return std::nullopt;
        }
        std::memcpy(&result.storage, &v6, sizeof v6);
        result.length = sizeof v6;
        return result;
    }
    // An IPv6 address without brackets also splits at its last colon, but what is left then fails
    // as IPv4.
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto port = parse_port(text.substr(colon + 1));
    if (!port)
        return std::nullopt;
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(*port);
    // inet_pton takes only the four-part dotted decimal form, no leading zeros.
    if (::inet_pton(AF_INET, std::string(text.substr(0, colon)).c_str(), &v4.sin_addr) != 1) {
        return std::nullopt;
    }
    std::memcpy(&result.storage, &v4, sizeof v4);
    result.length = sizeof v4;
    return result;
}

std::expected<UniqueFd, int> connect_with_timeout(const SocketAddress& address,
                                                  std::chrono::milliseconds timeout) {
    // Non-blocking from the start, so that connect returns at once and the wait is bounded by poll
    // instead of the kernel's own limit.
    UniqueFd fd(::socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd)
        return std::unexpected(errno);

    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) !=
        0) {
        // After EINTR the connect carries on in the background, so it is waited for just like
        // EINPROGRESS; calling connect again would be wrong.
        if (errno != EINPROGRESS && errno != EINTR)
            return std::unexpected(errno);
        // A fixed deadline keeps interrupted polls from stretching the wait: each retry gets only
        // the time that is left.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Rounding up turns a remaining 0.4 ms into 1; rounding down would give 0 and end the
            // wait early.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::unexpected(ETIMEDOUT);
            pollfd pfd{fd.get(), POLLOUT, 0};
            int ready =
                ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return std::unexpected(errno);
            if (ready == 0)
                return std::unexpected(ETIMEDOUT);
            break;
        }
        // A writable socket only means the attempt has finished, perhaps in failure; SO_ERROR
        // tells which, for example ECONNREFUSED.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            return std::unexpected(errno);
        }
        if (error != 0)
            return std::unexpected(error);
    }

    // Back to blocking mode, leaving the other flags as they were; a send time-out set by the
    // caller has no effect on a non-blocking socket.
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return std::unexpected(errno);
    }
    return fd;
}

std::string error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not live in `buffer`.
    return ::strerror_r(error_number, buffer, sizeof buffer);
}

}  // namespace vost::printer::net
