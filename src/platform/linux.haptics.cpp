/*
 * Supplies a plugin that only gives its name; everything else is inherited from Plugin unchanged.
 */
#include "platform/haptics.hpp"

namespace vost::platform {
namespace {

class HapticsPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "haptics"; }
};

}  // namespace

std::unique_ptr<Plugin> haptics_plugin() {
    return std::make_unique<HapticsPlugin>();
}

}  // namespace vost::platform
