#include <gtest/gtest.h>

#include "auth/login_throttle.hpp"

namespace brenvika::auth {
namespace {

using namespace std::chrono_literals;

TEST(LoginThrottle, PausesAPairAfterTheLimitUntilTheWindowEnds) {
    LoginThrottle::Clock::time_point now{};
    LoginThrottle throttle(3, 60s, [&] { return now; });

    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(throttle.blocked_for("1.2.3.4", "ali"));
        throttle.record_failure("1.2.3.4", "ali");
        now += 10s;
    }
    ASSERT_TRUE(throttle.blocked_for("1.2.3.4", "ali"));
    EXPECT_EQ(*throttle.blocked_for("1.2.3.4", "ali"), 30s);
    // Other pairs are not touched.
    EXPECT_FALSE(throttle.blocked_for("1.2.3.4", "veli"));
    EXPECT_FALSE(throttle.blocked_for("5.6.7.8", "ali"));

    now += 30s;
    EXPECT_FALSE(throttle.blocked_for("1.2.3.4", "ali"));
}

TEST(LoginThrottle, SuccessClearsTheCount) {
    LoginThrottle::Clock::time_point now{};
    LoginThrottle throttle(2, 60s, [&] { return now; });
    throttle.record_failure("c", "ali");
    throttle.record_success("c", "ali");
    throttle.record_failure("c", "ali");
    EXPECT_FALSE(throttle.blocked_for("c", "ali"));
    throttle.record_failure("c", "ali");
    EXPECT_TRUE(throttle.blocked_for("c", "ali"));
}

TEST(LoginThrottle, AFailureAfterTheWindowStartsANewOne) {
    LoginThrottle::Clock::time_point now{};
    LoginThrottle throttle(2, 60s, [&] { return now; });
    throttle.record_failure("c", "ali");
    now += 61s;
    throttle.record_failure("c", "ali");
    EXPECT_FALSE(throttle.blocked_for("c", "ali"));
}

}  // namespace
}  // namespace brenvika::auth
