#include <gtest/gtest.h>

#include "auth/login_throttle.hpp"

namespace brenvika::auth {
namespace {

using namespace std::chrono_literals;

TEST(LoginThrottle, TheLimitthFailureLocksThePairForTheLockTime) {
    LoginThrottle::Clock::time_point now{};
    LoginThrottle throttle(3, 60s, 100s, [&] { return now; });

    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(throttle.blocked_for("1.2.3.4", "ali"));
        throttle.record_failure("1.2.3.4", "ali");
        now += 10s;
    }
    // Locked from the third failure (at 20 s) for 100 s.
    ASSERT_TRUE(throttle.blocked_for("1.2.3.4", "ali"));
    EXPECT_EQ(*throttle.blocked_for("1.2.3.4", "ali"), 90s);
    // Other pairs are not touched.
    EXPECT_FALSE(throttle.blocked_for("1.2.3.4", "veli"));
    EXPECT_FALSE(throttle.blocked_for("5.6.7.8", "ali"));

    // Attempts while locked do not lengthen the lock.
    now += 50s;
    throttle.record_failure("1.2.3.4", "ali");
    EXPECT_EQ(*throttle.blocked_for("1.2.3.4", "ali"), 40s);
    now += 40s;
    EXPECT_FALSE(throttle.blocked_for("1.2.3.4", "ali"));
    // And afterwards the count starts from nothing.
    throttle.record_failure("1.2.3.4", "ali");
    EXPECT_FALSE(throttle.blocked_for("1.2.3.4", "ali"));
}

TEST(LoginThrottle, SuccessClearsTheCount) {
    LoginThrottle::Clock::time_point now{};
    LoginThrottle throttle(2, 60s, 60s, [&] { return now; });
    throttle.record_failure("c", "ali");
    throttle.record_success("c", "ali");
    throttle.record_failure("c", "ali");
    EXPECT_FALSE(throttle.blocked_for("c", "ali"));
    throttle.record_failure("c", "ali");
    EXPECT_TRUE(throttle.blocked_for("c", "ali"));
}

TEST(LoginThrottle, FailuresOutsideTheWindowDoNotAddUp) {
    LoginThrottle::Clock::time_point now{};
    LoginThrottle throttle(2, 60s, 600s, [&] { return now; });
    throttle.record_failure("c", "ali");
    now += 61s;
    throttle.record_failure("c", "ali");
    EXPECT_FALSE(throttle.blocked_for("c", "ali"));
}

TEST(LoginThrottle, ClearingAnIdentityUnlocksItFromEveryClient) {
    LoginThrottle::Clock::time_point now{};
    LoginThrottle throttle(1, 60s, 600s, [&] { return now; });
    for (const auto* client : {"a", "b"}) {
        throttle.record_failure(client, "ali");
        throttle.record_failure(client, "alice");
    }
    throttle.clear_identity("ali");
    EXPECT_FALSE(throttle.blocked_for("a", "ali"));
    EXPECT_FALSE(throttle.blocked_for("b", "ali"));
    EXPECT_TRUE(throttle.blocked_for("a", "alice"));
}

}  // namespace
}  // namespace brenvika::auth
