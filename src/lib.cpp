#include "lib.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "backend/startup.hpp"
#include "platform/command_table.hpp"
#include "platform/deep_link.hpp"
#include "platform/log.hpp"
#include "platform/save_dialog.hpp"
#include "platform/single_instance.hpp"
#include "platform/thread.hpp"
#include "printer/commands.hpp"
#include "scale/service/commands.hpp"
#include "scale/service/service.hpp"
#include "shell/app_mode.hpp"
#include "shell/context.hpp"
#include "shell/deep_link.hpp"
#include "shell/google_auth.hpp"
#include "shell/instance_secret.hpp"
#include "shell/logging.hpp"
#include "shell/share.hpp"
#include "shell/update/update_attempt.hpp"
#include "shell/update/updater.hpp"
#include "util/text.hpp"

namespace vost {
namespace {

constexpr std::size_t kContextStackSize = 8u * 1024u * 1024u;

// The first lines of this start in "api.log"; silently skipped when the log is unavailable.
void write_startup_banner(const platform::AppHandle& app) {
    auto path = logging::api_log_path(app);
    if (!path)
        return;
    auto file = logging::open_api_log(app);
    if (!file)
        return;
    logging::write_event(*file, "=== Brenvika startup ===");
    logging::write_event(*file, fmt::format("log file: {}", path->string()));
}

[[noreturn]] void fatal(std::string_view message) {
    fmt::print(stderr, "[vost] fatal: {}\n", message);
    std::exit(1);
}

// VOST_TEST_HOOKS=1 adds commands that only tests use: an event sent from a worker thread.
bool test_hooks_handler(platform::Invocation& invocation) {
    if (invocation.command != "__test_emit_from_worker")
        return false;
    auto event = invocation.args.value("event", std::string());
    auto payload = invocation.args.value("payload", platform::Json());
    std::thread([app = invocation.app, event, payload, responder = invocation.responder] {
        platform::set_current_thread_name("test-emitter");
        app.emit(event, payload);
        responder.resolve(nullptr);
    }).detach();
    return true;
}

}  // namespace

int run(int argc, char** argv, platform::AssetTable (*interface_assets)()) {
    platform::AppBuilder builder(argc, argv);
    builder.plugin(platform::single_instance_plugin(argc, argv, single_instance_callback));
    builder.plugin(platform::deep_link_plugin(argc, argv));
    builder.plugin(updater::make_updater_plugin(argc, argv));
    builder.log_targets({.to_stdout = true, .to_log_dir = true, .to_webview = true});

    const char* hooks = std::getenv("VOST_TEST_HOOKS");
    bool with_test_hooks = hooks && std::string_view(hooks) == "1";
    builder.invoke_handler([with_test_hooks](platform::Invocation& invocation) {
        if (invoke_handler(invocation))
            return true;
        return with_test_hooks && test_hooks_handler(invocation);
    });
    builder.setup(app_setup);

    std::optional<std::expected<platform::AppContext, std::string>> context;
    auto started = platform::run_on_thread_and_join(
        "context-creation", kContextStackSize, [&] { context = build_context(interface_assets); });
    if (!started)
        fatal("unable to create thread with 8MiB stack");
    if (!context || !*context) {
        if (context && !*context)
            fmt::print(stderr, "[vost] {}\n", context->error());
        fmt::print(stderr, "the generated application context failed during creation\n");
        std::exit(101);
    }

    auto app = builder.build(std::move(**context));
    if (!app)
        fatal(fmt::format("error building the application: {}", app.error()));
    return app->run(on_run_event);
}

std::expected<void, std::string> app_setup(const platform::AppHandle& app) {
    AppMode mode = current_app_mode();
    app.manage(std::make_shared<PendingResetToken>());
    handle_launch_urls(app);
    subscribe_deep_link_listener(app);
    app.manage(std::make_shared<StartupState>());
    scale::setup(app);

    if (mode == AppMode::Offline) {
        auto secrets = load_or_create(app);
        if (!secrets) {
            fmt::print(stderr, "[vost] Failed to load instance secrets: {}\n", secrets.error());
            return std::unexpected(secrets.error());
        }
        write_startup_banner(app);
        start_startup_thread(app, std::move(*secrets));
        return {};
    }
    if (auto state = app.state<StartupState>())
        state->set(StartupReady{});
    app.emit("backend-ready", nullptr);
    return {};
}

void on_run_event(const platform::AppHandle& app, platform::RunEvent event) {
    if (event == platform::RunEvent::Exit)
        shutdown_services(app);
}

void shutdown_services(const platform::AppHandle& app) {
    if (auto scales = app.state<scale::ScaleService>())
        scales->stop_work();
    // A start still under way finishes its current step first, so that what it starts is seen
    // (and stopped) here rather than left running.
    stop_startup_thread(app);
    if (auto api = app.state<sidecar::ApiProcess>())
        api->stop();
    if (auto pg = app.state<postgres::PostgresState>())
        pg->stop();
}

void pause_services(const platform::AppHandle& app) {
    if (auto scales = app.state<scale::ScaleService>())
        scales->stop_work();
    auto run = app.state<StartupRun>();
    if (run && run->hold())
        if (auto state = app.state<StartupState>())
            state->set(StartupPending{});
    if (auto api = app.state<sidecar::ApiProcess>())
        api->stop();
    if (auto pg = app.state<postgres::PostgresState>())
        pg->stop();
}

void resume_services(const platform::AppHandle& app) {
    if (auto scales = app.state<scale::ScaleService>())
        scales->resume_work();
    // The supervisor finds the backend down and starts it, telling the page as it goes.
    if (auto run = app.state<StartupRun>())
        run->release();
}

namespace {

using platform::AppHandle;
using platform::CommandMode;
using platform::CommandResult;
using platform::Json;
using platform::PortNumber;
using platform::State;
using Keys0 = std::array<std::string_view, 0>;

constexpr Keys0 kNoArgs{};
template <class... K>
constexpr auto keys(K... k) {
    return std::array<std::string_view, sizeof...(K)>{k...};
}

platform::CommandTable make_command_table() {
    platform::CommandTable t;
    constexpr auto Sync = CommandMode::Sync;
    constexpr auto Async = CommandMode::Async;
    constexpr auto Blocking = CommandMode::Blocking;

    // Application shell
    t.add("quit_app", Sync, kNoArgs, [](AppHandle app) { app.exit(0); });
    t.add("get_log_dir", Sync, kNoArgs, [](AppHandle app) -> std::expected<Json, std::string> {
        auto dir = logging::log_dir(app);
        if (!dir)
            return std::unexpected(dir.error());
        return Json(lossy_utf8(dir->string()));
    });
    t.add("get_startup_state", Sync, kNoArgs,
          [](State<StartupState> state) { return Json(to_json(state->get())); });
    t.add(
        "get_db_connection_info", Sync, kNoArgs,
        [](AppHandle app) -> std::expected<Json, std::string> { return db_connection_info(app); });
    t.add("take_pending_reset_token", Sync, kNoArgs, [](State<PendingResetToken> pending) {
        auto token = pending->take();
        return token ? Json(*token) : Json(nullptr);
    });
    // Feeds, downloads and dialogs waiting for the user take blocking workers.
    t.add("check_for_app_update", Blocking, kNoArgs,
          [](AppHandle app) { return updater::check_for_app_update(app); });
    t.add("install_app_update", Blocking, kNoArgs,
          [](AppHandle app) { return updater::install_app_update(app); });
    t.add("restart_after_app_update", Sync, kNoArgs,
          [](AppHandle app) { updater::restart_after_app_update(app); });
    t.add("get_failed_update_attempt", Sync, kNoArgs,
          [](AppHandle app) { return update_attempt::get_failed_update_attempt_command(app); });
    t.add("clear_failed_update_attempt", Sync, kNoArgs,
          [](AppHandle app) { return update_attempt::clear_marker(app); });
    t.add("start_google_id_login", Sync, kNoArgs,
          [](AppHandle app) { return start_google_id_login(app); });
    t.add("save_dialog_file", Blocking, keys("base64Data", "suggestedName"),
          [](AppHandle app, std::string data, std::string name) {
              return save_dialog_file(*platform::native_save_dialog(app), data, name);
          });
    t.add("write_share_png", Async, keys("base64Data", "filename"),
          [](AppHandle app, std::string data, std::string name) {
              return write_share_png(app, data, name);
          });
    t.add("save_backup_file", Blocking, keys("base64Data", "suggestedName"),
          [](AppHandle app, std::string data, std::string name) {
              return save_backup_file(*platform::native_save_dialog(app), data, name);
          });

    // Scales
    using scale::ScaleConfig;
    using scale::ScaleService;
    using scale::SerialSettings;
    namespace scales = scale::commands;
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
    // A null (or absent) id clears the active scale.
    t.add("set_active_scale", Sync, keys("id"),
          [](Scales s, std::optional<std::string> id) { return scales::set_active_scale(*s, id); });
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

    // Printing: every command that connects to a printer or scans waits, so it takes a
    // blocking worker and never holds up the quick ones.
    using printer::config::PrinterConfig;
    namespace print = printer::commands;
    t.add("print_test_page", Blocking, keys("config"),
          [](PrinterConfig config) { return print::print_test_page(config); });
    t.add("print_raw_escpos", Blocking, keys("base64Escpos", "config"),
          [](std::string base64, PrinterConfig config) {
              return print::print_raw_escpos(base64, config);
          });
    t.add("print_raw_escpos_mock", Async, keys("base64Escpos", "writeFile"),
          [](std::string base64, bool write_file) {
              return print::print_raw_escpos_mock(std::move(base64), write_file);
          });
    t.add("test_tcp_connection", Blocking, keys("ip", "port"), [](std::string ip, PortNumber port) {
        return print::test_tcp_connection(ip, port.value);
    });
    t.add("discover_network_printers", Blocking, keys("subnet", "port"),
          [](std::string subnet, std::optional<PortNumber> port) {
              return Json(print::discover_network_printers(
                  subnet, port ? std::optional<std::uint16_t>(port->value) : std::nullopt));
          });
    t.add("discover_usb_printers", Blocking, kNoArgs,
          []() { return print::discover_usb_printers(); });
    // There is no system print spooler to ask on this platform.
    t.add("discover_system_printers", Async, kNoArgs, []() { return Json::array(); });
    t.add("list_serial_ports", Async, kNoArgs, []() { return print::list_serial_ports(); });
    t.add("discover_ble_printers", Blocking, kNoArgs,
          []() { return print::discover_ble_printers(); });
    return t;
}

}  // namespace

const platform::CommandTable& command_table() {
    static const platform::CommandTable table = make_command_table();
    return table;
}

bool invoke_handler(platform::Invocation& invocation) {
    return command_table().handle(invocation);
}

}  // namespace vost
