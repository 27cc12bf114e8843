#include <gtest/gtest.h>

#include "auth/login_throttle.hpp"

namespace brenvika::auth {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kSecond = 1'000'000;

// Attempts at the given seconds, each stored as the rule says: the wait of each (0: admitted).
std::vector<std::int64_t> run(const ThrottleRule& rule, const std::vector<std::int64_t>& at) {
    AttemptCount count;
    std::vector<std::int64_t> waits;
    for (const auto t : at) {
        const auto a = admit(rule, count, t * kSecond);
        waits.push_back(a.refused_for ? a.refused_for->count() : 0);
        count = a.count;
    }
    return waits;
}

TEST(LoginThrottle, AttemptsAgainstTheRule) {
    struct Case {
        const char* what;
        ThrottleRule rule;
        std::vector<std::int64_t> at;
        std::vector<std::int64_t> waits;
    };
    const std::vector<Case> cases = {
        // The third attempt (at 20 s) locks for 100 s: the fourth waits the rest.
        {"the limit-th attempt locks", {3, 60s, 100s}, {0, 10, 20, 30}, {0, 0, 0, 90}},
        {"refused attempts do not lengthen the lock",
         {3, 60s, 100s},
         {0, 10, 20, 70, 110},
         {0, 0, 0, 50, 10}},
        // At 120 s the lock is over and the count starts from nothing.
        {"after the lock, from nothing",
         {3, 60s, 100s},
         {0, 10, 20, 120, 121, 122},
         {0, 0, 0, 0, 0, 0}},
        {"attempts outside the window do not add up", {2, 60s, 600s}, {0, 61, 62}, {0, 0, 0}},
        {"a limit of one locks at once", {1, 60s, 30s}, {0, 1, 29, 30}, {0, 29, 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.rule, c.at), c.waits) << c.what;
}

TEST(LoginThrottle, ALockEndingWithinASecondStillAsksForOne) {
    AttemptCount count;
    const ThrottleRule rule{1, 60s, 30s};
    count = admit(rule, count, 0).count;
    const auto a = admit(rule, count, 30 * kSecond - 1);
    ASSERT_TRUE(a.refused_for);
    EXPECT_EQ(*a.refused_for, 1s);
}

}  // namespace
}  // namespace brenvika::auth
