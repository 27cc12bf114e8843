#pragma once
// The app mode: whether this copy of the program runs its own local backend.

#include <optional>
#include <string_view>

namespace vost {

enum class AppMode { Dev, Offline, LanClient, Online };

// Trimmed, ASCII letters folded to lower case, then matched whole against the accepted texts.
std::optional<AppMode> parse_app_mode(std::string_view text);

// From VOST_APP_MODE, read anew on every call; the build's default ("online") otherwise.
AppMode current_app_mode();

}  // namespace vost
