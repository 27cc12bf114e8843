#include "auth/login_throttle.hpp"

namespace brenvika::auth {

namespace {
// Beyond this many tracked pairs, stale ones are dropped before a new one is added.
constexpr std::size_t kPruneAbove = 10000;
}  // namespace

LoginThrottle::LoginThrottle(std::size_t limit, std::chrono::seconds window,
                             std::function<Clock::time_point()> now)
    : limit_(limit), window_(window), now_(std::move(now)) {}

std::string LoginThrottle::key(std::string_view client, std::string_view identity) {
    std::string k(client);
    k += '\n';
    k += identity;
    return k;
}

std::optional<std::chrono::seconds> LoginThrottle::blocked_for(std::string_view client,
                                                               std::string_view identity) {
    const auto now = now_();
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key(client, identity));
    if (it == entries_.end())
        return std::nullopt;
    const auto ends = it->second.window_start + window_;
    if (now >= ends) {
        entries_.erase(it);
        return std::nullopt;
    }
    if (it->second.failures < limit_)
        return std::nullopt;
    return std::chrono::ceil<std::chrono::seconds>(ends - now);
}

void LoginThrottle::record_failure(std::string_view client, std::string_view identity) {
    const auto now = now_();
    std::lock_guard lock(mutex_);
    auto k = key(client, identity);
    auto it = entries_.find(k);
    if (it == entries_.end() || now >= it->second.window_start + window_) {
        if (entries_.size() >= kPruneAbove)
            prune(now);
        entries_.insert_or_assign(std::move(k), Entry{now, 1});
        return;
    }
    ++it->second.failures;
}

void LoginThrottle::record_success(std::string_view client, std::string_view identity) {
    std::lock_guard lock(mutex_);
    entries_.erase(key(client, identity));
}

void LoginThrottle::prune(Clock::time_point now) {
    std::erase_if(entries_,
                  [&](const auto& item) { return now >= item.second.window_start + window_; });
}

}  // namespace brenvika::auth
