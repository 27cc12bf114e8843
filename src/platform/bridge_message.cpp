/*
 * Turns text from the page into one typed message or an error string. parse_message checks size
 * first, then nesting, and only then runs the JSON parser; the kind field decides which other
 * fields are required, and unknown extra fields are ignored. Building replies and judging
 * addresses are separate helpers that share no state with it.
 */
#include "platform/bridge_message.hpp"

#include <fmt/format.h>

#include <cctype>

namespace vost::platform::bridge {
namespace {

// nlohmann's parser recurses per nesting level; measure the depth before handing it the text.
bool nesting_within(std::string_view text, int limit) {
    // Depth is the number of brackets open at this point: "[[1]]" reaches 2. Exactly the limit is
    // allowed, so with 64 the 65th open bracket is refused.
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        // Brackets inside strings do not count. After a backslash the next character is skipped,
        // so an escaped quote does not end the string and a bracket following it is still text.
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}')
            --depth;
    }
    // Only depth is judged here; unbalanced brackets and unfinished strings are left for the
    // parser to reject.
    return true;
}

}  // namespace

std::expected<Message, std::string> parse_message(std::string_view text) {
    if (text.size() > kMaxMessageBytes)
        return std::unexpected(std::string("the message is too large"));
    if (!nesting_within(text, kMaxNestingDepth))
        return std::unexpected(std::string("the message is nested too deeply"));
    // With exceptions turned off, bad input comes back as a discarded value, which has to be
    // tested before the document is used.
    auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
    if (doc.is_discarded())
        return std::unexpected(std::string("the message is not valid JSON"));
    if (!doc.is_object())
        return std::unexpected(std::string("the message is not an object"));
    auto kind = doc.find("kind");
    if (kind == doc.end() || !kind->is_string())
        return std::unexpected(std::string("the message has no kind"));
    // A reference into doc, so doc must outlive it; moving the args element out below leaves this
    // one intact.
    const auto& k = kind->get_ref<const std::string&>();
    if (k == "invoke") {
        auto cmd = doc.find("cmd");
        if (cmd == doc.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
            return std::unexpected(std::string("the message names no command"));
        auto args = doc.find("args");
        // Missing or null arguments become an empty object, so the Invoke alternative carries an
        // object in every case. An array, string or number is refused.
        nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
        if (args != doc.end() && !args->is_null()) {
            if (!args->is_object())
                return std::unexpected(
                    fmt::format("the arguments of {} must be an object", cmd->get<std::string>()));
            arguments = std::move(*args);
        }
        // The command is still readable here, since the move above emptied only the args element.
        return Invoke{cmd->get<std::string>(), std::move(arguments)};
    }
    if (k == "log") {
        auto level = doc.find("level");
        auto message = doc.find("message");
        if (level == doc.end() || !level->is_string() || message == doc.end() ||
            !message->is_string())
            return std::unexpected(std::string("a log message needs a level and a message"));
        // Any string is accepted as the level; it is not compared with a list of known names.
        return Log{level->get<std::string>(), message->get<std::string>()};
    }
    if (k == "open_url") {
        auto url = doc.find("url");
        if (url == doc.end() || !url->is_string())
            return std::unexpected(std::string("open_url needs an address"));
        return OpenUrl{url->get<std::string>()};
    }
    if (k == "close_window")
        return CloseWindow{};
    if (k == "close_handlers") {
        auto count = doc.find("count");
        // The value is compared as 64 bits before the cast, so it cannot overflow int. 1000000
        // passes and 1000001 fails, as do -1, 3.0 and "3", which are not unsigned integers.
        if (count == doc.end() || !count->is_number_unsigned() ||
            count->get<std::uint64_t>() > 1'000'000)
            return std::unexpected(std::string("close_handlers needs a count"));
        return CloseHandlers{static_cast<int>(count->get<std::uint64_t>())};
    }
    if (k == "dom_ready")
        return DomReady{};
    // Dumping the kind as JSON quotes it and escapes control characters, so odd text from the page
    // stays on one line of the error.
    return std::unexpected(fmt::format("unknown message kind {}", nlohmann::json(k).dump()));
}

std::string reply_text(bool ok, const nlohmann::ordered_json& value) {
    // The second key depends on the outcome: false with "no" gives {"ok":false,"error":"no"}.
    nlohmann::ordered_json reply = {{"ok", ok}, {ok ? "value" : "error", value}};
    return reply.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

bool is_openable_url(std::string_view url) {
    std::string_view rest;
    for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
        if (url.starts_with(prefix)) {
            rest = url.substr(prefix.size());
            break;
        }
    }
    // "tel:5" leaves one character and is refused; "tel:55" leaves two and goes on.
    if (rest.size() < 2)
        return false;
    auto word = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    if (!word(static_cast<unsigned char>(rest.front())))
        return false;
    // Like a regular expression's ".", no line terminators (U+2028/U+2029 included).
    if (rest.find_first_of("\r\n") != std::string_view::npos)
        return false;
    // These are the three-byte UTF-8 forms of the two separators, searched for as bytes because
    // the view holds undecoded text.
    if (rest.find("\xE2\x80\xA8") != std::string_view::npos ||
        rest.find("\xE2\x80\xA9") != std::string_view::npos)
        return false;
    return true;
}

}  // namespace vost::platform::bridge
