#pragma once
// The outside-link opener: once registered, the page may open web, mail and phone addresses in
// the user's own programs (the door's openUrl, links that ask for a new window). Without it the
// window refuses them.

#include <memory>

#include "platform/application.hpp"

namespace vost::platform {

// Managed state placed by the plugin; its presence is the permission.
struct OutsideLinks {
    static constexpr const char* kStateName = "OutsideLinks";
};

std::unique_ptr<Plugin> opener_plugin();

}  // namespace vost::platform
