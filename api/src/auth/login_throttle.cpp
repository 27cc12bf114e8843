/*
 * Decides whether one more attempt may be made, with the counts kept in PostgreSQL. count_attempt
 * takes the pair's row under lock, passes its values to admit, which does the arithmetic without
 * touching the database, and stores the count that comes back. The caller owns the transaction, so
 * a count lasts only if that transaction commits. The queries run by prepared name, so what
 * statements() returns must be prepared on the connection first.
 */
#include "auth/login_throttle.hpp"

#include <string>

namespace brenvika::auth {

namespace {

// The rule is given in seconds and the database's times in microseconds; this converts between
// them.
constexpr std::int64_t kMicros = 1'000'000;
// Stale rows are deleted at every this many attempts.
constexpr unsigned kPruneEvery = 256;

// Creates the pair's row or locks the existing one, and reads it with the database's time.
constexpr db::Statement kTake{"throttle.take", R"sql(
    INSERT INTO login_attempts (client, identity, attempts, window_start)
    VALUES ($1, $2, 0, now())
    ON CONFLICT (client, identity) DO UPDATE SET attempts = login_attempts.attempts
    RETURNING attempts,
              (extract(epoch FROM window_start) * 1000000)::bigint,
              (extract(epoch FROM locked_until) * 1000000)::bigint,
              (extract(epoch FROM now()) * 1000000)::bigint
)sql"};
constexpr db::Statement kStore{"throttle.store", R"sql(
    UPDATE login_attempts
    SET attempts = $3, window_start = to_timestamp($4::bigint / 1000000.0),
        locked_until = to_timestamp($5::bigint / 1000000.0)
    WHERE client = $1 AND identity = $2
)sql"};
constexpr db::Statement kForget{"throttle.forget", R"sql(
    DELETE FROM login_attempts WHERE client = $1 AND identity = $2
)sql"};
constexpr db::Statement kClear{"throttle.clear", R"sql(
    DELETE FROM login_attempts WHERE identity = $1
)sql"};
// A row is dropped once its lock has passed or, without a lock, once its window has: the rows that
// admit would restart from zero anyway.
constexpr db::Statement kPrune{"throttle.prune", R"sql(
    DELETE FROM login_attempts
    WHERE coalesce(locked_until, window_start + make_interval(secs => $1)) < now()
)sql"};

constexpr db::Statement kStatements[] = {kTake, kStore, kForget, kClear, kPrune};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

}  // namespace

Admission admit(const ThrottleRule& rule, const AttemptCount& count, std::int64_t now) {
    if (count.locked_until && now < *count.locked_until) {
        // A refused attempt does not lengthen the lock.
        const auto wait = (*count.locked_until - now + kMicros - 1) / kMicros;
        // The wait is rounded up, so one microsecond left gives (1 + 999999) / 1000000 = 1 second
        // and a refusal never says zero.
        return {std::chrono::seconds(wait), count};
    }
    AttemptCount next = count;
    // A lock still set at this point has run out, because a running one returned above. Its mere
    // presence therefore starts a new count.
    const bool stale =
        count.locked_until.has_value() || now >= count.window_start + rule.window.count() * kMicros;
    // Zero attempts means kTake has just created the row; its window starts at this attempt.
    if (stale || count.attempts == 0)
        next = AttemptCount{0, now, std::nullopt};
    ++next.attempts;
    // The attempt that reaches the limit sets the lock but is itself admitted. With a limit of 5,
    // a count of 4 becomes 5 and passes, and the sixth attempt is the first refused.
    if (next.attempts >= static_cast<std::int64_t>(rule.limit))
        next.locked_until = now + rule.lock.count() * kMicros;
    return {std::nullopt, next};
}

std::optional<std::chrono::seconds> LoginThrottle::count_attempt(pqxx::transaction_base& tx,
                                                                 std::string_view client,
                                                                 std::string_view key) {
    if (++calls_ % kPruneEvery == 0)
        tx.exec_prepared0(name(kPrune), static_cast<std::int64_t>(rule_.window.count()));
    const auto row = tx.exec_prepared1(name(kTake), std::string(client), std::string(key));
    AttemptCount current{row[0].as<std::int64_t>(), row[1].as<std::int64_t>(), std::nullopt};
    if (!row[2].is_null())
        current.locked_until = row[2].as<std::int64_t>();
    const auto admission = admit(rule_, current, row[3].as<std::int64_t>());
    // Nothing is stored on refusal, so the count and the end of the lock stay as they were.
    if (admission.refused_for)
        return admission.refused_for;
    const auto& next = admission.count;
    const auto locked_until = next.locked_until
                                  ? std::optional<std::string>(std::to_string(*next.locked_until))
                                  : std::nullopt;
    tx.exec_prepared0(name(kStore), std::string(client), std::string(key), next.attempts,
                      next.window_start, db::nullable(locked_until));
    return std::nullopt;
}

void LoginThrottle::forget(pqxx::transaction_base& tx, std::string_view client,
                           std::string_view key) {
    tx.exec_prepared0(name(kForget), std::string(client), std::string(key));
}

void LoginThrottle::clear(pqxx::transaction_base& tx, std::string_view key) {
    tx.exec_prepared0(name(kClear), std::string(key));
}

std::span<const db::Statement> LoginThrottle::statements() {
    return kStatements;
}

// The prefix keeps accounts apart from other identities in the same table, such as the "recovery:"
// ones of the password reset.
std::string account_key(std::string_view user_id) {
    return "user:" + std::string(user_id);
}

}  // namespace brenvika::auth
