#pragma once
// Counts failed sign-ins per (client address, identity). After `limit` failures inside `window`
// that pair is refused until the window that began with its first failure has passed. The same
// rule applies whether the identity exists or not.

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

    LoginThrottle(std::size_t limit, std::chrono::seconds window,
                  std::function<Clock::time_point()> now = Clock::now);

    // Seconds until the pair may try again, or nullopt when it may try now.
    std::optional<std::chrono::seconds> blocked_for(std::string_view client,
                                                    std::string_view identity);
    void record_failure(std::string_view client, std::string_view identity);
    void record_success(std::string_view client, std::string_view identity);

  private:
    struct Entry {
        Clock::time_point window_start;
        std::size_t failures = 0;
    };
    static std::string key(std::string_view client, std::string_view identity);
    void prune(Clock::time_point now);  // under mutex_

    std::size_t limit_;
    std::chrono::seconds window_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace brenvika::auth
