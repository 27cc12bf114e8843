#pragma once
// Counts sign-in attempts per (client address, account). The `limit`-th attempt inside `window`
// (counted from the first) locks the pair for `lock` from that attempt; a success forgets the
// count. The same rule applies whether the account exists or not. The sign-in screen locks
// itself after five failures for fifteen minutes; the service keeps the same rule, so reloading
// the page does not reopen the door.
//
// The counts live in PostgreSQL, so that every service process on one database agrees. An
// attempt is checked and counted in one step, on a locked row, before its password is looked
// at: parallel attempts cannot all pass the check before any of them is counted.

#include <pqxx/pqxx>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "db/database.hpp"

namespace brenvika::auth {

struct ThrottleRule {
    std::size_t limit;
    std::chrono::seconds window;
    std::chrono::seconds lock;
};

// One pair's count; times are microseconds of the database's clock.
struct AttemptCount {
    std::int64_t attempts = 0;
    std::int64_t window_start = 0;
    std::optional<std::int64_t> locked_until;
};

struct Admission {
    std::optional<std::chrono::seconds> refused_for;  // set: the attempt may not be made
    AttemptCount count;                               // what to store
};

// The rule alone: one more attempt against `count` at `now`.
Admission admit(const ThrottleRule& rule, const AttemptCount& count, std::int64_t now);

class LoginThrottle {
  public:
    explicit LoginThrottle(ThrottleRule rule) : rule_(rule) {}

    // Counts one attempt of `key` from `client` in the caller's transaction (its row stays
    // locked until that ends); the time to wait when the attempt is refused.
    std::optional<std::chrono::seconds> count_attempt(pqxx::transaction_base& tx,
                                                      std::string_view client,
                                                      std::string_view key);
    // The attempt succeeded: its pair starts again from nothing.
    static void forget(pqxx::transaction_base& tx, std::string_view client, std::string_view key);
    // Forgets `key` from every client (its password was just reset).
    static void clear(pqxx::transaction_base& tx, std::string_view key);

    static std::span<const db::Statement> statements();

  private:
    ThrottleRule rule_;
    std::atomic<unsigned> calls_{0};  // stale rows are pruned now and then
};

// The key that counts attempts on an account, whichever of its names was typed.
std::string account_key(std::string_view user_id);

}  // namespace brenvika::auth
