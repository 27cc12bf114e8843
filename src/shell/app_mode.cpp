/*
 * Works out the app mode from the environment, or from the default built in when the environment
 * gives no usable text. Both texts go through the same parser, so they accept the same spellings.
 */
#include "shell/app_mode.hpp"

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#ifndef VOST_DEFAULT_APP_MODE
#define VOST_DEFAULT_APP_MODE "online"
#endif

namespace vost {

std::optional<AppMode> parse_app_mode(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    // A non-blank character exists here, so the backward search finds one too: " dev\n" has first
    // 1 and last 3, which gives length 3.
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');

    static constexpr std::array<std::pair<std::string_view, AppMode>, 9> kTexts{{
        {"dev", AppMode::Dev},
        {"offline-dev", AppMode::Dev},
        {"development", AppMode::Dev},
        {"offline", AppMode::Offline},
        {"offline-prod", AppMode::Offline},
        {"offline-bundle", AppMode::Offline},
        {"lan-client", AppMode::LanClient},
        {"offline-lan-client", AppMode::LanClient},
        {"online", AppMode::Online},
    }};
    for (const auto& [accepted, mode] : kTexts)
        if (folded == accepted)
            return mode;
    return std::nullopt;
}

AppMode current_app_mode() {
    if (const char* value = std::getenv("VOST_APP_MODE")) {
        // Unrecognised text falls through to the default, as an unset variable does.
        if (auto mode = parse_app_mode(value))
            return *mode;
    }
    // The last fallback covers a build default that the table does not hold.
    return parse_app_mode(VOST_DEFAULT_APP_MODE).value_or(AppMode::Online);
}

}  // namespace vost
