/*
 * Follows password reset links from raw text to the page. parse_url splits the text, reset_token
 * picks out the token, and handle_urls keeps it in PendingResetToken, emits password-reset-token
 * and asks for focus. Links come in through program arguments, a second launch, an event while
 * running, or the launch urls, and these routes differ in how many links count and in how strictly
 * the scheme is matched. The last tests cover the desktop entry that makes the program the handler
 * of the scheme.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/deep_link.hpp"
#include "shell/deep_link.hpp"
#include "support/recording_frontend.hpp"

namespace fs = std::filesystem;
using vost::platform::AppHandle;
using vost::platform::Json;
using vost::testing::RecordingFrontend;

namespace {

// Returns the tokens of all events recorded so far, not just the new ones. A test that calls it
// repeatedly has to skip what it has already seen.
std::vector<std::string> tokens_sent(RecordingFrontend& frontend) {
    // Lets the frontend work off what is queued before its record is read; otherwise an event
    // could be missed.
    frontend.drain();
    std::vector<std::string> tokens;
    for (const auto& e : frontend.emitted("password-reset-token")) {
        // The token must be the only field of the payload.
        EXPECT_EQ(e.payload.size(), 1u);
        tokens.push_back(e.payload.at("token").get<std::string>());
    }
    return tokens;
}

class DeepLinkTest : public ::testing::Test {
  protected:
    std::shared_ptr<RecordingFrontend> frontend = std::make_shared<RecordingFrontend>();
    AppHandle app = AppHandle::create(vost::testing::test_app_config(), frontend);
    // The test keeps its own pointer to the state it hands to the application, so it can look at
    // the pending token without going through a command.
    std::shared_ptr<vost::PendingResetToken> pending = std::make_shared<vost::PendingResetToken>();

    void SetUp() override { app.manage(pending); }

    // A text that does not parse fails the test and is left out of the list, so the code under
    // test only gets parsed links.
    std::vector<vost::Url> urls(std::initializer_list<const char*> texts) {
        std::vector<vost::Url> out;
        for (const char* text : texts) {
            auto url = vost::parse_url(text);
            EXPECT_TRUE(url) << text;
            if (url)
                out.push_back(*url);
        }
        return out;
    }
};

}  // namespace

TEST(ParseUrl, SplitsWhatItAcceptsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        const char* scheme = "";
        std::optional<std::string> host = std::nullopt;
        const char* path = "";
        std::optional<std::string> query = std::nullopt;
    };
    for (const auto& c : std::vector<Case>{
             {"brenvika://reset-password?token=abc", true, "brenvika", "reset-password", "",
              "token=abc"},
             {"brenvika:///reset-password?token=abc#x", true, "brenvika", "", "/reset-password",
              "token=abc"},
             {"BrenVika://Host:8080/p/q?", true, "brenvika", "Host", "/p/q", ""},
             {"brenvika://user@reset-password/", true, "brenvika", "reset-password", "/",
              std::nullopt},
             {"brenvika:reset-password?token=a?b", true, "brenvika", std::nullopt, "reset-password",
              "token=a?b"},
             {"brenvika://[::1]:1/x", true, "brenvika", "[::1]", "/x", std::nullopt},
             {"brenvika://h/ş?token=ğ", true, "brenvika", "h", "/ş", "token=ğ"},
             {"brenvika://reset password?token=a", false},     // blank
             {"brenvika://reset-password?token=a\tb", false},  // control character
             {"brenvika://reset-password?token=\x7f", false},
             {"brenvika://reset-password?token=\xff", false},  // not UTF-8
             {"brenvika://res|et/", false},                    // not a host
             {"brenvika://host:99999/", false},                // not a port
             {"brenvika://host:8a/", false},
             {"brenvika://[::1/", false},
             {"1brenvika://x", false},
             {"bren vika://x", false},
             {"://x", false},
             {"no-scheme-here", false},
             {"", false},
         }) {
        auto url = vost::parse_url(c.text);
        // Stops at the first mismatch, because the checks below dereference url whenever there is
        // one.
        ASSERT_EQ(url.has_value(), c.ok) << c.text;
        if (!url)
            continue;
        EXPECT_EQ(url->scheme, c.scheme) << c.text;
        EXPECT_EQ(url->host, c.host) << c.text;
        EXPECT_EQ(url->path, c.path) << c.text;
        EXPECT_EQ(url->query, c.query) << c.text;
    }
}

TEST(ResetToken, TakesTheFirstTokenPairOfAResetLink) {
    struct Case {
        const char* link;
        std::optional<std::string> token;
    };
    // reset-password must be the host, or the whole path once leading slashes are dropped; it is
    // compared without decoding or case folding, so reset%2Dpassword does not count. The query is
    // decoded, and a plus must turn into a blank before the escapes are resolved: "a+b%2Bc"
    // becomes "a b+c", while the other order would lose the real plus.
    for (const auto& c : std::vector<Case>{
             {"brenvika://reset-password?token=abc123", "abc123"},
             {"brenvika:///reset-password?token=abc", "abc"},
             {"brenvika://any-host/reset-password?token=abc", "abc"},
             {"brenvika://any-host///reset-password?x=1&token=abc&token=def", "abc"},
             {"brenvika:reset-password?token=abc", "abc"},
             {"brenvika://reset-password?token=a+b%2Bc", "a b+c"},
             {"brenvika://reset-password?tok%65n=abc", "abc"},  // the name is decoded too
             {"brenvika://reset-password?token=%C5%9Fifre", "şifre"},
             {"brenvika://reset-password?token=%zz%4", "%zz%4"},  // broken escapes stay
             {"brenvika://reset-password?&&token=abc&", "abc"},
             {"brenvika://reset-password?token=a=b", "a=b"},
             {"brenvika://reset-password?token=&token=abc", std::nullopt},  // the first counts
             {"brenvika://reset-password?token&token=abc", std::nullopt},
             {"brenvika://reset-password?token=", std::nullopt},
             {"brenvika://reset-password?tokens=abc", std::nullopt},
             {"brenvika://reset-password", std::nullopt},
             {"brenvika://reset-password?token=%FF%FE", std::nullopt},  // not UTF-8
             {"brenvika://RESET-PASSWORD?token=abc", std::nullopt},
             {"brenvika://reset-password.evil?token=abc", std::nullopt},
             {"brenvika://h/reset-password/x?token=abc", std::nullopt},
             {"brenvika://h/reset%2Dpassword?token=abc", std::nullopt},
             {"brenvika://verify-email?token=abc", std::nullopt},
         }) {
        auto url = vost::parse_url(c.link);
        // All these links parse, so a missing token below is the decision of reset_token and not
        // of the parser.
        ASSERT_TRUE(url) << c.link;
        EXPECT_EQ(vost::reset_token(*url), c.token) << c.link;
    }
}

TEST_F(DeepLinkTest, AResetLinkKeepsItsTokenTellsThePageAndFocusesTheWindow) {
    // The result tells whether a usable reset link was found.
    EXPECT_TRUE(vost::handle_urls(app, urls({"brenvika://reset-password?token=t1"})));
    EXPECT_THAT(tokens_sent(*frontend), ::testing::ElementsAre("t1"));
    EXPECT_EQ(frontend->focus_requests(), 1);
    EXPECT_EQ(pending->take(), "t1");
    EXPECT_EQ(pending->take(), std::nullopt);  // taken once
}

TEST_F(DeepLinkTest, OnlyTheFirstResetLinkOfAListCounts) {
    // The first link has another host and the second an empty token, so both are passed over. The
    // third is taken, and the search ends before the fourth.
    EXPECT_TRUE(vost::handle_urls(
        app, urls({"brenvika://other?token=x",
                   "brenvika://reset-password?token=", "brenvika://reset-password?token=first",
                   "brenvika://reset-password?token=second"})));
    EXPECT_THAT(tokens_sent(*frontend), ::testing::ElementsAre("first"));
    EXPECT_EQ(pending->take(), "first");

    EXPECT_FALSE(vost::handle_urls(app, urls({"brenvika://other?token=x"})));
    // Still the one request from the first call: a list without a reset link does not bring the
    // window forward.
    EXPECT_EQ(frontend->focus_requests(), 1);
}

TEST_F(DeepLinkTest, WithoutThePendingStateTheEventStillGoesOut) {
    // Shares the frontend with app, so its events land in the same record, but PendingResetToken
    // is not managed here.
    auto bare = AppHandle::create(vost::testing::test_app_config(), frontend);
    EXPECT_TRUE(vost::handle_urls(bare, urls({"brenvika://reset-password?token=t"})));
    EXPECT_THAT(tokens_sent(*frontend), ::testing::ElementsAre("t"));
}

TEST_F(DeepLinkTest, EveryResetLinkAmongArgumentsIsHandledAndTheLastStaysPending) {
    // Each matching argument is handled on its own, so there are two events, unlike a list given
    // to handle_urls. The second token replaces the first in the pending state. The prefix is
    // compared exactly, before any parsing could fold its case.
    vost::handle_argv(app,
                      {"/usr/bin/vost-desktop", "--verbose", "brenvika://reset-password?token=one",
                       "BRENVIKA://reset-password?token=capitals",  // not a link here
                       "brenvika:reset-password?token=no-slashes",  // not "brenvika://"
                       "brenvika://reset password?token=blank",     // does not parse
                       "brenvika:///reset-password?token=two"});
    EXPECT_THAT(tokens_sent(*frontend), ::testing::ElementsAre("one", "two"));
    EXPECT_EQ(pending->take(), "two");
}

TEST_F(DeepLinkTest, ASecondLaunchHandsOverLinksAndAlwaysFocuses) {
    // Without a link nothing is sent, yet the window is focused, since starting the program again
    // is itself a request to see it.
    vost::single_instance_callback(app, {"vost-desktop"}, "/tmp");
    EXPECT_TRUE(tokens_sent(*frontend).empty());
    EXPECT_EQ(frontend->focus_requests(), 1);

    // Long enough to show that a token is passed on whole, without a length limit cutting it.
    std::string huge(200'000, 'k');
    vost::single_instance_callback(app, {"vost-desktop", "brenvika://reset-password?token=" + huge},
                                   "/");
    EXPECT_THAT(tokens_sent(*frontend), ::testing::ElementsAre(huge));
    EXPECT_EQ(frontend->focus_requests(), 3);  // once for the link, once for the launch
}

TEST_F(DeepLinkTest, TheRunningListenerTakesAValidListOrNothing) {
    vost::subscribe_deep_link_listener(app);
    struct Case {
        Json payload;
        std::vector<std::string> tokens;
    };
    // The payload is taken whole or not at all: one entry that is not text or does not parse drops
    // the good link before it, as with d and e. A foreign link that parses, such as the https one,
    // is merely passed over. Of several reset links the first counts, so a and b give only a.
    for (const auto& c : std::vector<Case>{
             {Json::array(
                  {"brenvika://reset-password?token=a", "brenvika://reset-password?token=b"}),
              {"a"}},
             {Json::array({"https://example.com/", "brenvika:///reset-password?token=c"}), {"c"}},
             {Json::array({"brenvika://reset-password?token=d", "not a url"}), {}},
             {Json::array({"brenvika://reset-password?token=e", 5}), {}},
             {Json("brenvika://reset-password?token=f"), {}},
             {Json::object({{"url", "brenvika://reset-password?token=g"}}), {}},
             {Json::array(), {}},
         }) {
        // The record grows over the rows, so each row looks only at what was added after this
        // count. In the second row before is 1 and the record ends as a, c, which leaves c.
        auto before = tokens_sent(*frontend).size();
        app.emit("deep-link://new-url", c.payload);
        frontend->drain();
        auto after = tokens_sent(*frontend);
        EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<long>(before), after.end()),
                  c.tokens)
            << c.payload.dump();
    }
}

TEST_F(DeepLinkTest, LinksTheProgramWasStartedWithAreHandledAtSetup) {
    // The first list stands for the program's arguments, the second for the schemes to accept. It
    // has to be managed before handle_launch_urls is called.
    app.manage(std::make_shared<vost::platform::DeepLinks>(
        std::vector<std::string>{"--automation", "https://example.com/x",
                                 "BRENVIKA://reset-password?token=upper",
                                 "brenvika://reset-password?token=second"},
        std::vector<std::string>{"brenvika"}));
    // Arguments of other kinds are filtered out, but the links come back as they were given,
    // capitals included; folding the scheme is left to the parser.
    EXPECT_THAT(*app.state<vost::platform::DeepLinks>()->launch_urls(),
                ::testing::ElementsAre("BRENVIKA://reset-password?token=upper",
                                       "brenvika://reset-password?token=second"));
    vost::handle_launch_urls(app);
    // At launch the scheme is matched in any letter case, and only the first link counts.
    EXPECT_THAT(tokens_sent(*frontend), ::testing::ElementsAre("upper"));
    EXPECT_EQ(pending->take(), "upper");
}

// --- registration with the desktop ------------------------------------------------------------

TEST(SchemeRegistration, NamesTheProgramInAnEntryForTheScheme) {
    auto config = vost::testing::test_app_config();
    config.deep_link_schemes = {"brenvika"};
    struct Case {
        const char* executable;
        const char* exec_line;
    };
    // The Exec line has its own escaping. A percent sign is doubled because it starts field codes
    // such as %u, and a blank or special character puts the path in quotes. Within them $ and the
    // quote sign each get two backslashes: one escapes the character for the command line, the
    // other escapes that backslash in the entry's text. %u stays outside the quotes so that it is
    // replaced by the link.
    for (const auto& c : std::vector<Case>{
             {"/opt/vost/vost-desktop", "Exec=/opt/vost/vost-desktop %u\n"},
             {"/home/a b/vost-desktop", "Exec=\"/home/a b/vost-desktop\" %u\n"},
             {"/x/100%/v", "Exec=/x/100%%/v %u\n"},
             {"/x/$HOME\"q/v", "Exec=\"/x/\\\\$HOME\\\\\"q/v\" %u\n"},
         }) {
        auto registration = vost::platform::scheme_registration(config, c.executable, "/data");
        ASSERT_TRUE(registration) << c.executable;
        EXPECT_EQ(registration->desktop_file,
                  "/data/applications/vost-desktop-url-handler.desktop");
        EXPECT_THAT(registration->content, ::testing::HasSubstr(c.exec_line));
        EXPECT_THAT(registration->content,
                    ::testing::HasSubstr("MimeType=x-scheme-handler/brenvika;\n"));
        EXPECT_THAT(registration->mime_types, ::testing::ElementsAre("x-scheme-handler/brenvika"));
    }
    // A line break in the path would end the Exec line and start another entry line, so there is
    // no registration at all.
    EXPECT_FALSE(vost::platform::scheme_registration(config, "/x/a\nb", "/data"));
}

TEST(SchemeRegistration, MakesTheProgramTheHandlerForXdgOpen) {
    std::string pattern = (fs::temp_directory_path() / "vost-xdg-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
    // buffer.
    fs::path home = mkdtemp(pattern.data());
    // Sends data and configuration into the temporary directory, so the user's real associations
    // stay as they are.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    // Desktops may have a mimeapps.list of their own that ranks above the general one; without a
    // desktop name the general list is the one that applies.
    unsetenv("XDG_CURRENT_DESKTOP");
    auto config = vost::testing::test_app_config();
    config.deep_link_schemes = {"brenvika"};

    auto first = vost::platform::register_url_schemes(config, "/opt/vost/vost-desktop");
    ASSERT_TRUE(first) << first.error();
    // The value tells whether anything was changed. It is true for a new entry, false when the
    // same program registers again, and true once its path differs.
    EXPECT_TRUE(*first);
    EXPECT_TRUE(fs::exists(home / "data/applications/vost-desktop-url-handler.desktop"));
    std::ifstream list(home / "config/mimeapps.list");
    std::stringstream text;
    text << list.rdbuf();
    // The list refers to the entry by its file name alone, not by its path.
    EXPECT_THAT(text.str(),
                ::testing::HasSubstr("x-scheme-handler/brenvika=vost-desktop-url-handler.desktop"));

    auto again = vost::platform::register_url_schemes(config, "/opt/vost/vost-desktop");
    ASSERT_TRUE(again);
    EXPECT_FALSE(*again);  // nothing to change
    // Another program path means another Exec line, so the entry must be written again or links
    // would still start the old location.
    auto moved = vost::platform::register_url_schemes(config, "/usr/bin/vost-desktop");
    ASSERT_TRUE(moved);
    EXPECT_TRUE(*moved);
    fs::remove_all(home);
}
