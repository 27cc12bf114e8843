/*
 * Feeds load_config with settings from in-memory maps, and split_origins with plain strings, then
 * checks the config or the error text that comes back. env_of turns a map into the lookup that
 * load_config asks for names, so a test states its whole environment in one place and leaves the
 * process environment unchanged. JWT_SECRET and DATABASE_URL are required, so tests that expect
 * success pass both.
 */
#include <gtest/gtest.h>

#include <map>

#include "config.hpp"

namespace brenvika {
namespace {

// The lambda holds its own copy of the map, so the lookup outlives the braces it was built from.
// An absent name gives nullopt, which is not the same as a name set to "": the LAN_MODE test uses
// both.
EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars](std::string_view name) -> std::optional<std::string> {
        const auto it = vars.find(std::string(name));
        if (it == vars.end())
            return std::nullopt;
        return it->second;
    };
}

const std::string kSecret(64, 'a');

TEST(Config, HostEnvironmentIsReadAsGiven) {
    const auto config = load_config(
        env_of({{"API_PORT", "8894"},
                {"LAN_MODE", "true"},
                {"CORS_ORIGIN", "vost://localhost,http://vost.localhost,https://vost.localhost"},
                {"JWT_SECRET", kSecret},
                {"HMAC_KEY", "k"},
                {"LOG_LEVEL", "debug"},
                {"GOOGLE_TOKEN_DIR", "/data"},
                {"DATABASE_URL", "postgresql://vost:p@127.0.0.1:8893/vost?sslmode=disable"}}));
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->port, 8894);
    EXPECT_EQ(config->bind_address, "0.0.0.0");
    EXPECT_EQ(config->cors_origins,
              (std::vector<std::string>{"vost://localhost", "http://vost.localhost",
                                        "https://vost.localhost"}));
    EXPECT_EQ(config->log_level, log::Level::debug);
    EXPECT_EQ(config->google_token_dir, "/data");
}

TEST(Config, LoopbackUnlessLanModeIsTrue) {
    // Just the exact word "true" opens the service to the network. "truee" would pass a prefix
    // comparison, and "1" and "yes" a lenient one.
    for (const auto* lan : {"", "false", "1", "yes", "truee"}) {
        const auto config = load_config(
            env_of({{"JWT_SECRET", kSecret}, {"DATABASE_URL", "x"}, {"LAN_MODE", lan}}));
        ASSERT_TRUE(config);
        EXPECT_EQ(config->bind_address, "127.0.0.1") << lan;
    }
    const auto unset = load_config(env_of({{"JWT_SECRET", kSecret}, {"DATABASE_URL", "x"}}));
    ASSERT_TRUE(unset);
    EXPECT_EQ(unset->bind_address, "127.0.0.1");
    EXPECT_EQ(unset->port, 8894);
    EXPECT_TRUE(unset->cors_origins.empty());
}

TEST(Config, RefusesWhatWouldBeUnsafeOrUnusable) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string error;
    };
    // Each case drops or spoils one setting and keeps the others acceptable, so the error can be
    // tied to that setting. 70000 is above the highest TCP port, 65535, and "88a" starts with
    // digits but is not a number as a whole.
    const std::vector<Case> cases = {
        {{{"DATABASE_URL", "x"}}, "JWT_SECRET is not set"},
        {{{"DATABASE_URL", "x"}, {"JWT_SECRET", std::string(31, 's')}}, "JWT_SECRET is too short"},
        {{{"JWT_SECRET", kSecret}}, "DATABASE_URL is not set"},
        {{{"JWT_SECRET", kSecret}, {"DATABASE_URL", "x"}, {"API_PORT", "70000"}}, "API_PORT"},
        {{{"JWT_SECRET", kSecret}, {"DATABASE_URL", "x"}, {"API_PORT", "88a"}}, "API_PORT"},
        {{{"JWT_SECRET", kSecret}, {"DATABASE_URL", "x"}, {"API_PORT", "0"}}, "API_PORT"},
    };
    for (const auto& c : cases) {
        const auto config = load_config(env_of(c.env));
        ASSERT_FALSE(config) << c.error;
        EXPECT_NE(config.error().find(c.error), std::string::npos) << config.error();
        // A secret is never repeated in a message.
        if (auto it = c.env.find("JWT_SECRET"); it != c.env.end()) {
            EXPECT_EQ(config.error().find(it->second), std::string::npos);
        }
    }
}

TEST(Config, OriginListIgnoresBlanksAndEmptyItems) {
    EXPECT_EQ(split_origins(" a://x , ,b://y,"), (std::vector<std::string>{"a://x", "b://y"}));
    EXPECT_TRUE(split_origins("").empty());
}

TEST(Config, UnknownLogLevelIsKeptForAWarning) {
    const auto config = load_config(
        env_of({{"JWT_SECRET", kSecret}, {"DATABASE_URL", "x"}, {"LOG_LEVEL", "loud"}}));
    ASSERT_TRUE(config);
    // A misspelt level does not stop the start: info is used, and the word is kept as it was
    // given.
    EXPECT_EQ(config->log_level, log::Level::info);
    EXPECT_EQ(config->unknown_log_level, "loud");
}

}  // namespace
}  // namespace brenvika
