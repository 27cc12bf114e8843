#pragma once
// Counts failed attempts per (client address, identity). The `limit`-th failure inside `window`
// (counted from the first failure) refuses that pair for `lock`, counted from that failure. The
// same rule applies whether the identity exists or not. The sign-in screen locks itself after
// five failures for fifteen minutes; the service keeps the same rule, so reloading the page does
// not reopen the door.

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brenvika::auth {

class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;

    LoginThrottle(std::size_t limit, std::chrono::seconds window, std::chrono::seconds lock,
                  std::function<Clock::time_point()> now = Clock::now);

    // Seconds until the pair may try again, or nullopt when it may try now.
    std::optional<std::chrono::seconds> blocked_for(std::string_view client,
                                                    std::string_view identity);
    void record_failure(std::string_view client, std::string_view identity);
    void record_success(std::string_view client, std::string_view identity);
    // Forgets the identity from every client (its password was just reset).
    void clear_identity(std::string_view identity);

  private:
    struct Entry {
        Clock::time_point window_start;
        std::size_t failures = 0;
        std::optional<Clock::time_point> locked_until;
    };
    static std::string key(std::string_view client, std::string_view identity);
    bool stale(const Entry& e, Clock::time_point now) const;
    void prune(Clock::time_point now);  // under mutex_

    std::size_t limit_;
    std::chrono::seconds window_;
    std::chrono::seconds lock_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace brenvika::auth
