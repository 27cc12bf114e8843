#pragma once
// Haptic feedback. Desktop Linux has no vibration device: the facility is registered so the
// assembly is the same on every platform, and does nothing here.

#include <memory>

#include "platform/application.hpp"

namespace vost::platform {

std::unique_ptr<Plugin> haptics_plugin();

}  // namespace vost::platform
