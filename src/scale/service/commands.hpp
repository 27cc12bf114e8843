#pragma once
// The scale commands of the command table: thin calls into the service and its connection
// manager. Results are JSON; every failure is a ScaleError object.

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/command_table.hpp"
#include "scale/config/settings.hpp"
#include "scale/service/service.hpp"
#include "scale/transport/transport.hpp"

namespace vost::scale {

// Argument conversions for the command table (found there by argument-dependent lookup).
std::expected<ScaleConfig, std::string> parse_command_arg(const nlohmann::ordered_json& value,
                                                          std::type_identity<ScaleConfig>);
std::expected<SerialSettings, std::string> parse_command_arg(const nlohmann::ordered_json& value,
                                                             std::type_identity<SerialSettings>);

namespace commands {

// A JSON result, or the ScaleError object the page's promise is rejected with.
using Result = std::expected<nlohmann::ordered_json, nlohmann::ordered_json>;

Result get_scale_overview(const ScaleService& service);
Result save_scale_config(ScaleService& service, const ScaleConfig& config);
// No id clears the active scale.
Result set_active_scale(ScaleService& service, const std::optional<std::string>& id);
Result set_scale_auto_fill(ScaleService& service, bool enabled);
Result remove_scale_config(ScaleService& service, const std::string& id);
Result connect_scale(ScaleService& service, const std::string& id);
Result disconnect_scale(ScaleService& service, const std::string& id);
Result tare_scale(ScaleService& service, const std::string& id);
// Never fails: an id without a connection reads disconnected.
Result get_scale_status(const ScaleService& service, const std::string& id);
Result get_scale_diagnostics(const ScaleService& service, const std::string& id);
Result set_scale_diagnostics_streaming(ScaleService& service, const std::string& id, bool enabled);

// Device work, for the blocking pool. A task that breaks off answers an io error.
Result list_scale_ports(const ScaleService& service);
Result probe_scale_port(ScaleService& service, const std::string& port,
                        const SerialSettings& settings);
Result discover_scales(ScaleService& service);

}  // namespace commands

// The scale commands, over the ScaleService the setup manages.
void register_scale_commands(platform::CommandTable& table);

}  // namespace vost::scale
