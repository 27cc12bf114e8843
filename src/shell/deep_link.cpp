/*
 * Turns links handed to the program into a password-reset token for the interface. Links come in
 * by three ways: program arguments, the links known at launch, and an event carrying a list. They
 * are parsed by one function and end in one handler, which stores the token, then announces it.
 * The store serves an interface that was not yet listening when the event went out.
 */
#include "shell/deep_link.hpp"

#include "platform/deep_link.hpp"
#include "platform/log.hpp"
#include "util/text.hpp"

namespace vost {
namespace {

constexpr std::string_view kArgumentPrefix = "brenvika://";
constexpr std::string_view kResetPath = "reset-password";
constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool valid_host(std::string_view host) {
    if (host.starts_with('[')) {
        // The shortest bracketed form has one character inside, hence the minimum of 3.
        if (!host.ends_with(']') || host.size() < 3)
            return false;
        for (char c : host.substr(1, host.size() - 2))
            if (!(hex_value(c) >= 0 || c == ':' || c == '.'))
                return false;
        return true;
    }
    return host.find_first_of("#/:<>?@[\\]^|") == std::string_view::npos;
}

bool valid_port(std::string_view port) {
    // Five digits at most also keeps the conversion below from overflowing: "65535" passes,
    // "65536" does not.
    if (port.size() > 5)
        return false;
    for (char c : port)
        if (!is_digit(c))
            return false;
    return port.empty() || std::stoul(std::string(port)) <= 65535;
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
    if (!is_valid_utf8(text))
        return std::nullopt;
    // Bytes from 0x80 up pass, because they belong to UTF-8 sequences checked above.
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return std::nullopt;
    }
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0]))
        return std::nullopt;
    Url url;
    for (char c : text.substr(0, colon)) {
        if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.'))
            return std::nullopt;
        url.scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::string_view rest = text.substr(colon + 1);
    rest = rest.substr(0, rest.find('#'));
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // User information is dropped. The last "@" ends it, so "a@b@host" leaves "host".
        if (auto at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        std::string_view host = authority;
        auto port_colon = authority.rfind(':');
        // A colon inside brackets belongs to the address. In "[::1]" the last colon comes before
        // "]" and there is no port; in "[::1]:80" it comes after, and "80" is the port. The port
        // is checked but not kept.
        if (port_colon != std::string_view::npos &&
            (!authority.starts_with('[') || authority.rfind(']') < port_colon)) {
            if (!valid_port(authority.substr(port_colon + 1)))
                return std::nullopt;
            host = authority.substr(0, port_colon);
        }
        if (!valid_host(host))
            return std::nullopt;
        url.host = std::string(host);
    }
    url.path = std::string(rest);
    return url;
}

std::optional<std::string> reset_token(const Url& url) {
    std::string_view path = url.path;
    while (path.starts_with('/'))
        path.remove_prefix(1);
    bool reset_link = (url.host && *url.host == kResetPath) || path == kResetPath;
    if (!reset_link || !url.query)
        return std::nullopt;
    std::string_view query = *url.query;
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        // The rest is set before the pair is examined, so each continue below moves forward.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty())
            continue;
        auto equals = pair.find('=');
        // Splitting comes before decoding, so an encoded "&" or "=" stays inside its name or
        // value.
        std::string name = percent_decode(pair.substr(0, equals));
        if (name != "token")
            continue;
        // Only the first pair counts, even when it is empty.
        std::string value = equals == std::string_view::npos
                                ? std::string()
                                : percent_decode(pair.substr(equals + 1));
        if (value.empty())
            return std::nullopt;
        if (!is_valid_utf8(value)) {
            platform::log_warn("deep-link", "ignored a reset link: its token is not UTF-8 text");
            return std::nullopt;
        }
        return value;
    }
    return std::nullopt;
}

bool handle_urls(const platform::AppHandle& app, const std::vector<Url>& urls) {
    for (const auto& url : urls) {
        auto token = reset_token(url);
        if (!token)
            continue;
        app.focus_main_window();
        // Stored before the event is sent, so an interface that misses the event can still fetch
        // the token. An earlier token is overwritten.
        if (auto pending = app.state<PendingResetToken>())
            pending->replace(*token);
        platform::log_info("deep-link", "a password-reset link arrived");
        app.emit("password-reset-token", {{"token", *token}});
        return true;
    }
    return false;
}

void handle_argv(const platform::AppHandle& app, const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        if (!arg.starts_with(kArgumentPrefix))
            continue;
        auto url = parse_url(arg);
        if (!url) {
            platform::log_warn("deep-link", "ignored an argument that is not a valid link");
            continue;
        }
        // Passed on singly, so with two reset links both are handled and the later token stays
        // stored.
        handle_urls(app, {*url});
    }
}

void deep_link_listener(const platform::AppHandle& app, const platform::Json& payload) {
    if (!payload.is_array()) {
        platform::log_warn("deep-link", "ignored {}: not a list of links", kNewUrlEvent);
        return;
    }
    // The whole list is parsed before anything is handled, so one bad item leaves the stored token
    // as it was.
    std::vector<Url> urls;
    for (const auto& item : payload) {
        auto url = item.is_string() ? parse_url(item.get<std::string>()) : std::nullopt;
        if (!url) {
            platform::log_warn("deep-link", "ignored {}: it holds something that is not a link",
                               kNewUrlEvent);
            return;
        }
        urls.push_back(std::move(*url));
    }
    handle_urls(app, urls);
}

void single_instance_callback(const platform::AppHandle& app, std::vector<std::string> args,
                              std::string) {
    handle_argv(app, args);
    // A second launch without a link still brings the window forward.
    app.focus_main_window();
}

void handle_launch_urls(const platform::AppHandle& app) {
    auto links = app.state<platform::DeepLinks>();
    if (!links)
        return;
    auto texts = links->launch_urls();
    if (!texts)
        return;
    std::vector<Url> urls;
    // Unlike the event listener, this drops unreadable texts one by one and keeps the others.
    for (const auto& text : *texts)
        if (auto url = parse_url(text))
            urls.push_back(std::move(*url));
    if (!urls.empty())
        handle_urls(app, urls);
}

void subscribe_deep_link_listener(const platform::AppHandle& app) {
    // A weak reference: the listener lives in the application it would otherwise keep alive.
    std::weak_ptr<platform::AppCore> weak = app.core();
    app.listen(std::string(kNewUrlEvent), [weak](const platform::Json& payload) {
        // Once the application is gone the lock yields null and the event is dropped.
        if (auto core = weak.lock())
            deep_link_listener(platform::AppHandle(core), payload);
    });
}

}  // namespace vost
