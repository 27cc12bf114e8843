/*
 * Checks the text protocol between the page and the host: parse_message turns JSON into one of
 * several message types or an error text, and reply_text writes the answer. The error texts are
 * compared word for word, so a change of wording must be made here too. The last test covers
 * is_openable_url, which decides by the form of an address alone.
 */
#include <gtest/gtest.h>

#include "platform/bridge_message.hpp"

namespace bridge = vost::platform::bridge;

TEST(BridgeMessage, InvokeCarriesTheCommandAndObjectArguments) {
    auto m = bridge::parse_message(R"({"kind":"invoke","cmd":"connect_scale","args":{"id":"a"}})");
    ASSERT_TRUE(m.has_value());
    // Gives null when the message was parsed as another type, which the next check turns into a
    // plain failure.
    auto* invoke = std::get_if<bridge::Invoke>(&*m);
    ASSERT_NE(invoke, nullptr);
    EXPECT_EQ(invoke->command, "connect_scale");
    EXPECT_EQ(invoke->args, nlohmann::ordered_json({{"id", "a"}}));

    // Arguments may be left out, and the command then still receives an object and not null.
    auto no_args = bridge::parse_message(R"({"kind":"invoke","cmd":"quit_app"})");
    ASSERT_TRUE(no_args.has_value());
    EXPECT_TRUE(std::get<bridge::Invoke>(*no_args).args.is_object());
}

TEST(BridgeMessage, BadInputIsRejectedWithAText) {
    // These 100000 brackets are never closed, so the text is invalid JSON as well. Expecting the
    // nesting error means that the depth must be judged before a full parse could complain, or run
    // deep into recursion.
    std::string deep = R"({"kind":"invoke","cmd":"x","args":{"a":)";
    for (int i = 0; i < 100000; ++i)
        deep += "[";
    const std::pair<std::string, std::string> cases[] = {
        {"not json", "the message is not valid JSON"},
        {"[1,2]", "the message is not an object"},
        {R"({"cmd":"x"})", "the message has no kind"},
        {R"({"kind":"invoke"})", "the message names no command"},
        {R"({"kind":"invoke","cmd":""})", "the message names no command"},
        {R"({"kind":"invoke","cmd":7})", "the message names no command"},
        {R"({"kind":"invoke","cmd":"x","args":[1]})", "the arguments of x must be an object"},
        {R"({"kind":"invoke","cmd":"x","args":"text"})", "the arguments of x must be an object"},
        {"{\"kind\":\"invoke\",\"cmd\":\"x\",\"args\":{\"a\":\"\xff\xfe\"}}",
         "the message is not valid JSON"},
        {R"({"kind":"invoke","cmd":"x","args":{"a":"\ud800"}})", "the message is not valid JSON"},
        {deep, "the message is nested too deeply"},
        {R"({"kind":"teleport"})", R"(unknown message kind "teleport")"},
        {R"({"kind":"close_handlers","count":-1})", "close_handlers needs a count"},
    };
    for (const auto& [text, error] : cases) {
        auto m = bridge::parse_message(text);
        // Only the first 80 characters are printed, as the deep case is over 100000 long.
        ASSERT_FALSE(m.has_value()) << text.substr(0, 80);
        EXPECT_EQ(m.error(), error) << text.substr(0, 80);
    }
}

TEST(BridgeMessage, DepthJustInsideTheLimitParses) {
    std::string text = R"({"kind":"invoke","cmd":"x","args":{"a":)";
    // The message object and args already make two levels, so kMaxNestingDepth - 2 arrays bring
    // the total to exactly the limit.
    for (int i = 0; i < bridge::kMaxNestingDepth - 2; ++i)
        text += "[";
    for (int i = 0; i < bridge::kMaxNestingDepth - 2; ++i)
        text += "]";
    text += "}}";
    EXPECT_TRUE(bridge::parse_message(text).has_value());
    // Brackets inside strings do not count.
    EXPECT_TRUE(
        bridge::parse_message(
            R"({"kind":"log","level":"info","message":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})")
            .has_value());
}

TEST(BridgeMessage, ReplyEnvelope) {
    // A success carries its result under "value", even when that is null, and a failure carries
    // its text under "error".
    EXPECT_EQ(bridge::reply_text(true, nullptr), R"({"ok":true,"value":null})");
    EXPECT_EQ(bridge::reply_text(false, "no"), R"({"ok":false,"error":"no"})");
    // Non-ASCII text is escaped, so the reply is safe to carry anywhere.
    EXPECT_EQ(bridge::reply_text(true, "ğ\u2028"), R"({"ok":true,"value":"\u011f\u2028"})");
}

TEST(BridgeMessage, OnlyOutsideAddressesOfTheAllowedKindsOpen) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com", true},
        {"http://a.b", true},
        {"mailto:info@example.com", true},
        {"tel:05551112233", true},
        {"https://", false},
        {"https://x", false},
        {"https://-x.com", false},
        {"tel:+905551112233", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"vost://localhost/index.html", false},
        {"HTTPS://example.com", false},
        {"https://ex\nample.com", false},
        {"ftp://example.com", false},
        {"", false},
    };
    for (auto [url, ok] : cases)
        EXPECT_EQ(bridge::is_openable_url(url), ok) << url;
}
