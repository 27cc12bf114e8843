/*
 * Checks how text becomes an application mode: a table of texts goes to parse_app_mode, then
 * current_app_mode is called while VOST_APP_MODE takes different values. The second test changes
 * the environment of the whole process, so it unsets the variable at its start and end and leaves
 * nothing behind for later tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/app_mode.hpp"

using vost::AppMode;

TEST(AppMode, ParsesEveryAcceptedTextTrimmedAndAsciiFolded) {
    const std::pair<const char*, std::optional<AppMode>> cases[] = {
        {"dev", AppMode::Dev},
        {"offline-dev", AppMode::Dev},
        {"Development", AppMode::Dev},
        {"offline", AppMode::Offline},
        {"offline-prod", AppMode::Offline},
        {"  Offline-BUNDLE \t", AppMode::Offline},
        {"LAN-CLIENT", AppMode::LanClient},
        {"offline-lan-client", AppMode::LanClient},
        {"online", AppMode::Online},
        {"lan_client", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"offline2", std::nullopt},
        {"\xC4\xB0"
         "ONLINE",
         std::nullopt},  // Turkish dotted capital I is not folded
        {"onl\xC4\xB0ne", std::nullopt},
    };
    for (auto [text, mode] : cases)
        EXPECT_EQ(vost::parse_app_mode(text), mode) << text;
}

TEST(AppMode, CurrentReadsTheEnvironmentEachTimeAndFallsBackToOnline) {
    unsetenv("VOST_APP_MODE");
    EXPECT_EQ(vost::current_app_mode(), AppMode::Online);
    // The blanks show that the variable's text is trimmed as well. The last argument, 1, lets
    // setenv replace an existing value, which the next two calls rely on.
    setenv("VOST_APP_MODE", " offline ", 1);
    EXPECT_EQ(vost::current_app_mode(), AppMode::Offline);
    setenv("VOST_APP_MODE", "nonsense", 1);
    EXPECT_EQ(vost::current_app_mode(), AppMode::Online);
    setenv("VOST_APP_MODE", "", 1);
    EXPECT_EQ(vost::current_app_mode(), AppMode::Online);
    unsetenv("VOST_APP_MODE");
}
