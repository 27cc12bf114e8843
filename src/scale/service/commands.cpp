/*
 * Turns each scale command of the page into one call on ScaleService or its connection manager,
 * and the outcome into JSON. Registration binds a command name and its argument keys to a small
 * lambda; arguments of the two settings types are converted by the parse_command_arg overloads
 * here, and the lambda passes them on. Calls that answer std::expected go through to_result, while
 * plain values are wrapped in Json directly. Device work also runs inside run_task, so that an
 * exception becomes an io error. No state is kept between commands.
 */
#include "scale/service/commands.hpp"

#include <fmt/format.h>

#include <exception>

namespace vost::scale {
namespace {

using Json = nlohmann::ordered_json;
using commands::Result;

// Serialises either side of a service outcome and keeps it on its side: a value becomes the JSON
// result, a ScaleError becomes the JSON the promise is rejected with.
template <class T>
Result to_result(std::expected<T, ScaleError> outcome) {
    // Has to come first: dereferencing an outcome that holds an error is undefined.
    if (!outcome)
        return std::unexpected(Json(outcome.error()));
    // A void outcome has no value to move out, so the other branch must not be compiled for it. A
    // successful connect_scale therefore answers null.
    if constexpr (std::is_void_v<T>)
        return Json(nullptr);
    else
        return Json(std::move(*outcome));
}

// An exception brings only a text, so the ScaleError is built by hand and has the same shape as
// the failures from to_result.
Result task_failed(std::string_view why) {
    return std::unexpected(
        Json(ScaleError{ScaleErrorKind::Io, fmt::format("terazi görevi tamamlanamadı: {}", why)}));
}

// Whatever breaks a device task off still answers the page.
template <class Work>
Result run_task(Work&& work) {
    try {
        // Ordinary failures come back inside the Result and pass unchanged; only something thrown
        // reaches the handlers.
        return work();
    } catch (const std::exception& e) {
        return task_failed(e.what());
    } catch (...) {
        // A thrown object that is not a std::exception has no what() to quote, hence the fixed
        // text.
        return task_failed("bilinmeyen hata");
    }
}

}  // namespace

// The unnamed tag only selects the overload: both conversions take the same JSON argument, and C++
// cannot overload on the return type alone.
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

// Goes through the service because the config must first be looked up in the settings by id;
// disconnecting needs the id alone and goes straight to the manager.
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

// If the probe throws, unwinding releases the discovery guard before run_task catches the
// exception, so a later probe is not refused as busy.
Result probe_scale_port(ScaleService& service, const std::string& port,
                        const SerialSettings& settings) {
    return run_task([&] { return to_result(service.probe_port(port, settings)); });
}

Result discover_scales(ScaleService& service) {
    return run_task([&] { return to_result(service.discover()); });
}

}  // namespace commands

// The keys of each entry stand in the order of the lambda's parameters after the service state,
// which has no key of its own. Change both together.
void register_scale_commands(platform::CommandTable& t) {
    using platform::keys;
    using platform::kNoArgs;
    using platform::State;
    constexpr auto Sync = platform::CommandMode::Sync;
    // For the commands that list or read devices and may take long; the others use Sync.
    constexpr auto Blocking = platform::CommandMode::Blocking;
    namespace scales = commands;
    using Scales = State<ScaleService>;
    t.add("tare_scale", Sync, keys("id"),
          [](Scales s, std::string id) { return scales::tare_scale(*s, id); });
    t.add("connect_scale", Sync, keys("id"),
          [](Scales s, std::string id) { return scales::connect_scale(*s, id); });
    t.add("disconnect_scale", Sync, keys("id"),
          [](Scales s, std::string id) { return scales::disconnect_scale(*s, id); });
    t.add("get_scale_status", Sync, keys("id"),
          [](Scales s, std::string id) { return scales::get_scale_status(*s, id); });
    t.add("get_scale_diagnostics", Sync, keys("id"),
          [](Scales s, std::string id) { return scales::get_scale_diagnostics(*s, id); });
    t.add("set_scale_diagnostics_streaming", Sync, keys("id", "enabled"),
          [](Scales s, std::string id, bool enabled) {
              return scales::set_scale_diagnostics_streaming(*s, id, enabled);
          });
    t.add("get_scale_overview", Sync, kNoArgs,
          [](Scales s) { return scales::get_scale_overview(*s); });
    t.add("save_scale_config", Sync, keys("config"),
          [](Scales s, ScaleConfig config) { return scales::save_scale_config(*s, config); });
    t.add("remove_scale_config", Sync, keys("id"),
          [](Scales s, std::string id) { return scales::remove_scale_config(*s, id); });
    // A null id clears the active scale; an absent one is refused like any missing argument.
    t.add("set_active_scale", Sync, keys("id"), [](Scales s, platform::Nullable<std::string> id) {
        return scales::set_active_scale(*s, id.value);
    });
    t.add("set_scale_auto_fill", Sync, keys("enabled"),
          [](Scales s, bool enabled) { return scales::set_scale_auto_fill(*s, enabled); });
    t.add("list_scale_ports", Blocking, kNoArgs,
          [](Scales s) { return scales::list_scale_ports(*s); });
    t.add("probe_scale_port", Blocking, keys("port", "settings"),
          [](Scales s, std::string port, SerialSettings settings) {
              return scales::probe_scale_port(*s, port, settings);
          });
    t.add("discover_scales", Blocking, kNoArgs,
          [](Scales s) { return scales::discover_scales(*s); });
}

}  // namespace vost::scale
