#include "scale/service/commands.hpp"

#include <fmt/format.h>

#include <exception>

namespace vost::scale {
namespace {

using Json = nlohmann::ordered_json;
using commands::Result;

template <class T>
Result to_result(std::expected<T, ScaleError> outcome) {
    if (!outcome)
        return std::unexpected(Json(outcome.error()));
    if constexpr (std::is_void_v<T>)
        return Json(nullptr);
    else
        return Json(std::move(*outcome));
}

Result task_failed(std::string_view why) {
    return std::unexpected(
        Json(ScaleError{ScaleErrorKind::Io, fmt::format("terazi görevi tamamlanamadı: {}", why)}));
}

// Whatever breaks a device task off still answers the page.
template <class Work>
Result run_task(Work&& work) {
    try {
        return work();
    } catch (const std::exception& e) {
        return task_failed(e.what());
    } catch (...) {
        return task_failed("bilinmeyen hata");
    }
}

}  // namespace

std::expected<ScaleConfig, std::string> parse_command_arg(const Json& value,
                                                          std::type_identity<ScaleConfig>) {
    return ScaleConfig::from_json(value);
}

std::expected<SerialSettings, std::string> parse_command_arg(const Json& value,
                                                             std::type_identity<SerialSettings>) {
    return SerialSettings::from_json(value);
}

namespace commands {

Result get_scale_overview(const ScaleService& service) {
    return Json(service.overview());
}

Result save_scale_config(ScaleService& service, const ScaleConfig& config) {
    return to_result(service.save_config(config));
}

Result set_active_scale(ScaleService& service, const std::optional<std::string>& id) {
    return to_result(service.set_active(id));
}

Result set_scale_auto_fill(ScaleService& service, bool enabled) {
    return to_result(service.set_auto_fill(enabled));
}

Result remove_scale_config(ScaleService& service, const std::string& id) {
    return to_result(service.remove_config(id));
}

Result connect_scale(ScaleService& service, const std::string& id) {
    return to_result(service.connect(id));
}

Result disconnect_scale(ScaleService& service, const std::string& id) {
    return to_result(service.manager().disconnect(id));
}

Result tare_scale(ScaleService& service, const std::string& id) {
    return to_result(service.manager().tare(id));
}

Result get_scale_status(const ScaleService& service, const std::string& id) {
    return Json(service.manager().status(id));
}

Result get_scale_diagnostics(const ScaleService& service, const std::string& id) {
    return to_result(service.manager().diagnostics_snapshot(id));
}

Result set_scale_diagnostics_streaming(ScaleService& service, const std::string& id, bool enabled) {
    return to_result(service.manager().set_diagnostics_streaming(id, enabled));
}

Result list_scale_ports(const ScaleService& service) {
    return run_task([&]() -> Result { return Json(service.factory().serial_ports()); });
}

Result probe_scale_port(ScaleService& service, const std::string& port,
                        const SerialSettings& settings) {
    return run_task([&] { return to_result(service.probe_port(port, settings)); });
}

Result discover_scales(ScaleService& service) {
    return run_task([&] { return to_result(service.discover()); });
}

}  // namespace commands
}  // namespace vost::scale
