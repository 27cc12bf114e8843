#pragma once
// Password-reset deep links and the token they leave for the interface.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app.hpp"

namespace vost {

// Managed state: the reset token that arrived before the interface asked for it.
struct PendingResetToken {
    static constexpr const char* kStateName = "PendingResetToken";
    std::mutex mutex;
    std::optional<std::string> token;

    std::optional<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(token, std::nullopt);
    }
    void replace(std::string value) {
        std::lock_guard lock(mutex);
        token = std::move(value);
    }
};

// An absolute URL split into its parts; the parts keep their percent-encoding.
struct Url {
    std::string scheme;               // lower case
    std::optional<std::string> host;  // present when the URL has "//"
    std::string path;
    std::optional<std::string> query;
};

// Accepts well-formed UTF-8 without control characters or blanks, a scheme, and a host without
// the characters a host cannot hold; nullopt otherwise.
std::optional<Url> parse_url(std::string_view text);

// The reset token of a reset link: its first "token" pair, form-decoded. nullopt when `url` is
// not a reset link, the pair is missing or empty, or its value does not decode to UTF-8.
std::optional<std::string> reset_token(const Url& url);

// Handles the first reset link of `urls`: focuses window "main", keeps the token and sends
// "password-reset-token". True when one was handled.
bool handle_urls(const platform::AppHandle& app, const std::vector<Url>& urls);
// Every argument that begins with "brenvika://", each on its own.
void handle_argv(const platform::AppHandle& app, const std::vector<std::string>& args);
// Handler of "deep-link://new-url": a JSON array of URL texts, all valid or the event is ignored.
void deep_link_listener(const platform::AppHandle& app, const platform::Json& payload);
// A later launch of the program handed over its arguments.
void single_instance_callback(const platform::AppHandle& app, std::vector<std::string> args,
                              std::string cwd);

// Setup: the links the program was started with, then the listener for links that follow.
void handle_launch_urls(const platform::AppHandle& app);
void subscribe_deep_link_listener(const platform::AppHandle& app);

}  // namespace vost
