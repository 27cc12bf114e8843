#pragma once
// Opening an address in the user's web browser.

#include <expected>
#include <string>

namespace vost::platform {

// Starts the browser with `url` as its single argument: the program named by BROWSER when set
// and startable, else xdg-open. Returns once the program is started; an error when it cannot be
// started. The program is not waited for: xdg-open may stay until the browser itself quits.
std::expected<void, std::string> open_in_browser(const std::string& url);

}  // namespace vost::platform
