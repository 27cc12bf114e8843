/*
 * Exercises AppHandle and Responder without a real window: a RecordingFrontend takes the place of
 * the user interface and keeps what the app sends it. Work handed to the frontend may still be
 * pending when a call returns, so the tests drain it before they look at the records.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/app.hpp"
#include "platform/invoke.hpp"
#include "support/recording_frontend.hpp"

using vost::platform::AppHandle;
using vost::platform::Json;
using vost::platform::Responder;
using vost::testing::RecordingFrontend;

TEST(AppHandle, EventsFromAnyThreadReachTheWindowsAndHostListeners) {
    auto frontend = std::make_shared<RecordingFrontend>();
    auto app = AppHandle::create(vost::testing::test_app_config(), frontend);
    std::vector<Json> heard;
    app.listen("deep-link://new-url", [&](const Json& payload) { heard.push_back(payload); });

    // Joining before the second emit fixes the order of the two events, so the checks below may go
    // by index.
    std::thread worker([&] { app.emit("deep-link://new-url", Json::array({"brenvika://x"})); });
    worker.join();
    app.emit("scale-weight", {{"scaleId", "a"}});
    ASSERT_TRUE(frontend->wait_for("scale-weight"));
    frontend->drain();

    auto all = frontend->emitted();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].event, "deep-link://new-url");
    EXPECT_EQ(all[1].payload, Json({{"scaleId", "a"}}));
    // The listener hears only the event it asked for, although both went to the frontend.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], Json::array({"brenvika://x"}));
}

TEST(AppHandle, ManagedStateHoldsOneValuePerType) {
    auto app =
        AppHandle::create(vost::testing::test_app_config(), std::make_shared<RecordingFrontend>());
    struct Counter {
        int value;
    };
    EXPECT_EQ(app.state<Counter>(), nullptr);
    EXPECT_TRUE(app.manage(std::make_shared<Counter>(Counter{1})));
    // A second value of the same type is refused, not swapped in: the counter still reads 1 at the
    // end.
    EXPECT_FALSE(app.manage(std::make_shared<Counter>(Counter{2})));
    ASSERT_NE(app.state<Counter>(), nullptr);
    EXPECT_EQ(app.state<Counter>()->value, 1);
}

TEST(Responder, SettlesOnceAndADroppedOneStillAnswers) {
    std::vector<std::pair<bool, Json>> answers;
    {
        // The inner scopes end each responder before the checks, because the second one answers
        // only when it is destroyed.
        Responder responder([&](bool ok, Json value) { answers.emplace_back(ok, value); });
        responder.resolve(42);
        // Comes after the answer 42 and must have no effect. Two answers in total therefore means
        // one from each responder.
        responder.reject("late");
    }
    {
        Responder forgotten([&](bool ok, Json value) { answers.emplace_back(ok, value); });
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], std::make_pair(true, Json(42)));
    EXPECT_FALSE(answers[1].first);
    EXPECT_EQ(answers[1].second, "the command ended without an answer");
}

TEST(AppHandle, ExitAsksTheLoopToQuitWithTheCode) {
    auto frontend = std::make_shared<RecordingFrontend>();
    auto app = AppHandle::create(vost::testing::test_app_config(), frontend);
    app.exit(3);
    frontend->drain();
    EXPECT_TRUE(frontend->quit_requested());
    // The loop is only asked to quit and the process goes on, so the code is kept in the core for
    // later use.
    EXPECT_EQ(app.core()->exit_code.load(), 3);
}
