#include "auth/login_throttle.hpp"

namespace brenvika::auth {

namespace {
// Beyond this many tracked pairs, stale ones are dropped before a new one is added.
constexpr std::size_t kPruneAbove = 10000;
}  // namespace

LoginThrottle::LoginThrottle(std::size_t limit, std::chrono::seconds window,
                             std::chrono::seconds lock, std::function<Clock::time_point()> now)
    : limit_(limit), window_(window), lock_(lock), now_(std::move(now)) {}

std::string LoginThrottle::key(std::string_view client, std::string_view identity) {
    std::string k(client);
    k += '\n';
    k += identity;
    return k;
}

bool LoginThrottle::stale(const Entry& e, Clock::time_point now) const {
    return e.locked_until ? now >= *e.locked_until : now >= e.window_start + window_;
}

std::optional<std::chrono::seconds> LoginThrottle::blocked_for(std::string_view client,
                                                               std::string_view identity) {
    const auto now = now_();
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key(client, identity));
    if (it == entries_.end())
        return std::nullopt;
    if (stale(it->second, now)) {
        entries_.erase(it);
        return std::nullopt;
    }
    if (!it->second.locked_until)
        return std::nullopt;
    return std::chrono::ceil<std::chrono::seconds>(*it->second.locked_until - now);
}

void LoginThrottle::record_failure(std::string_view client, std::string_view identity) {
    const auto now = now_();
    std::lock_guard lock(mutex_);
    auto k = key(client, identity);
    auto it = entries_.find(k);
    if (it == entries_.end() || stale(it->second, now)) {
        if (entries_.size() >= kPruneAbove)
            prune(now);
        it = entries_.insert_or_assign(std::move(k), Entry{now, 0, std::nullopt}).first;
    }
    auto& e = it->second;
    if (e.locked_until)
        return;  // a refused attempt does not lengthen the lock
    if (++e.failures >= limit_)
        e.locked_until = now + lock_;
}

void LoginThrottle::record_success(std::string_view client, std::string_view identity) {
    std::lock_guard lock(mutex_);
    entries_.erase(key(client, identity));
}

void LoginThrottle::clear_identity(std::string_view identity) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const auto& item) {
        const std::string_view k = item.first;
        const auto cut = k.find('\n');
        return cut != std::string_view::npos && k.substr(cut + 1) == identity;
    });
}

void LoginThrottle::prune(Clock::time_point now) {
    std::erase_if(entries_, [&](const auto& item) { return stale(item.second, now); });
}

}  // namespace brenvika::auth
