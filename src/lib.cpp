/*
 * Assembles the desktop application, runs it, and sets the order in which its services start and
 * stop. run registers plugins and handlers on a builder, makes the context on a large-stack
 * thread, then enters the event loop. app_setup places shared state in the handle and, in offline
 * mode, launches the startup thread. The exit hook and the updater's pause and resume callbacks
 * reach the services through that managed state, so each looks an object up first and passes over
 * it when it is absent.
 */
#include "lib.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "backend/commands.hpp"
#include "backend/startup.hpp"
#include "platform/command_table.hpp"
#include "platform/deep_link.hpp"
#include "platform/haptics.hpp"
#include "platform/log.hpp"
#include "platform/opener.hpp"
#include "platform/single_instance.hpp"
#include "platform/thread.hpp"
#include "printer/commands.hpp"
#include "scale/service/commands.hpp"
#include "scale/service/service.hpp"
#include "shell/app_mode.hpp"
#include "shell/commands.hpp"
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

// The failure text in run spells this size out as 8MiB, so the two have to change together.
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

// Because this never returns, run can use a value right after testing it. std::exit does not
// unwind the stack, so destructors of the caller's locals do not run.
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
    // The invocation is only borrowed and this handler returns without waiting, so the detached
    // thread captures what it needs by value. The event is sent before the responder settles the
    // call.
    std::thread([app = invocation.app, event, payload, responder = invocation.responder] {
        platform::set_current_thread_name("test-emitter");
        app.emit(event, payload);
        responder.resolve(nullptr);
    }).detach();
    return true;
}

}  // namespace

void register_facilities(platform::AppBuilder& builder, int argc, char** argv) {
    builder.plugin(platform::single_instance_plugin(argc, argv, single_instance_callback));
    builder.plugin(platform::deep_link_plugin(argc, argv));
    builder.plugin(platform::opener_plugin());
    builder.plugin(updater::make_updater_plugin(
        argc, argv, {.pause = pause_services, .resume = resume_services}));
    builder.plugin(platform::haptics_plugin());
    builder.log_targets({.to_stdout = true, .to_log_dir = true, .to_webview = true});
}

int run(int argc, char** argv, platform::AssetTable (*interface_assets)()) {
    platform::AppBuilder builder(argc, argv);
    register_facilities(builder, argc, argv);

    const char* hooks = std::getenv("VOST_TEST_HOOKS");
    // Only the exact text "1" turns the hooks on; unset, empty or "true" leaves them off.
    bool with_test_hooks = hooks && std::string_view(hooks) == "1";
    builder.invoke_handler([with_test_hooks](platform::Invocation& invocation) {
        // The command table is asked first, so a test hook is tried only for a name the table did
        // not take.
        if (invoke_handler(invocation))
            return true;
        return with_test_hooks && test_hooks_handler(invocation);
    });
    builder.setup(app_setup);

    // Two layers of failure: an empty optional means the thread's function assigned nothing, an
    // inner error means build_context itself failed. The lambda writes through a reference, which
    // is sound because the thread is joined before context is read.
    std::optional<std::expected<platform::AppContext, std::string>> context;
    auto started = platform::run_on_thread_and_join(
        "context-creation", kContextStackSize, [&] { context = build_context(interface_assets); });
    if (!started)
        fatal("unable to create thread with 8MiB stack");
    // An inner error prints its own text before the general line; an empty optional has no text to
    // show. Both exit with status 101, unlike the status 1 of fatal.
    if (!context || !*context) {
        if (context && !*context)
            fmt::print(stderr, "[vost] {}\n", context->error());
        fmt::print(stderr, "the generated application context failed during creation\n");
        std::exit(101);
    }

    // The first star opens the optional and the second the expected; both were checked above. The
    // context is moved out and must not be used after this.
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
    // Managed before the mode is examined, since the branch without a local start looks it up
    // again within this call and pause_services sets it later.
    app.manage(std::make_shared<StartupState>());
    scale::setup(app);

    // Offline mode returns from inside this block without marking the backend ready or emitting
    // the event, because the startup thread has only just begun. A failure to load the secrets
    // ends setup with an error before the banner is written or the thread started.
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
    // The state is set before the event is sent, so a listener that reacts by reading the state
    // already finds it ready.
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

// The order matters: the hold is taken before the processes are stopped, or the supervisor could
// see them down and start them again.
void pause_services(const platform::AppHandle& app) {
    if (auto scales = app.state<scale::ScaleService>())
        scales->stop_work();
    auto run = app.state<StartupRun>();
    // The state goes back to pending only when hold returns true; otherwise it keeps its present
    // value.
    if (run && run->hold())
        if (auto state = app.state<StartupState>())
            state->set(StartupPending{});
    if (auto api = app.state<sidecar::ApiProcess>())
        api->stop();
    if (auto pg = app.state<postgres::PostgresState>())
        pg->stop();
}

// Nothing here starts the processes or sets StartupState directly; lifting the hold leaves both to
// the supervisor.
void resume_services(const platform::AppHandle& app) {
    if (auto scales = app.state<scale::ScaleService>())
        scales->resume_work();
    // The supervisor finds the backend down and starts it, telling the page as it goes.
    if (auto run = app.state<StartupRun>())
        run->release();
}

namespace {

platform::CommandTable make_command_table() {
    platform::CommandTable table;
    register_shell_commands(table);
    register_backend_commands(table);
    scale::register_scale_commands(table);
    printer::register_printer_commands(table);
    return table;
}

}  // namespace

const platform::CommandTable& command_table() {
    // Built on the first call and constant from then on. The language makes this initialisation
    // happen once even when several threads arrive together.
    static const platform::CommandTable table = make_command_table();
    return table;
}

bool invoke_handler(platform::Invocation& invocation) {
    return command_table().handle(invocation);
}

}  // namespace vost
