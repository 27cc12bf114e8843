/*
 * Puts one shared OutsideLinks under the app's management while the app is being built; the plugin
 * keeps no reference of its own.
 */
#include "platform/opener.hpp"

namespace vost::platform {
namespace {

class OpenerPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "opener"; }
    std::expected<void, std::string> on_build(const AppHandle& app) override {
        app.manage(std::make_shared<OutsideLinks>());
        return {};
    }
};

}  // namespace

std::unique_ptr<Plugin> opener_plugin() {
    return std::make_unique<OpenerPlugin>();
}

}  // namespace vost::platform
