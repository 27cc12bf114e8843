#include "lib.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "context.hpp"
#include "deep_link.hpp"
#include "platform/log.hpp"
#include "platform/thread.hpp"
#include "runtime.hpp"
#include "startup.hpp"

namespace vost {
namespace {

constexpr std::size_t kContextStackSize = 8u * 1024u * 1024u;

[[noreturn]] void fatal(std::string_view message) {
    fmt::print(stderr, "[vost] fatal: {}\n", message);
    std::exit(1);
}

// VOST_TEST_HOOKS=1 adds commands that only tests use: an event sent from a worker thread.
bool test_hooks_handler(platform::Invocation& invocation) {
    if (invocation.command != "__test_emit_from_worker") return false;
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
    builder.log_targets({.to_stdout = true, .to_log_dir = true, .to_webview = true});

    const char* hooks = std::getenv("VOST_TEST_HOOKS");
    bool with_test_hooks = hooks && std::string_view(hooks) == "1";
    builder.invoke_handler([with_test_hooks](platform::Invocation& invocation) {
        if (invoke_handler(invocation)) return true;
        return with_test_hooks && test_hooks_handler(invocation);
    });
    builder.setup(app_setup);

    std::optional<std::expected<platform::AppContext, std::string>> context;
    auto started = platform::run_on_thread_and_join("context-creation", kContextStackSize,
                                                    [&] { context = build_context(interface_assets); });
    if (!started) fatal("unable to create thread with 8MiB stack");
    if (!context || !*context) {
        if (context && !*context) fmt::print(stderr, "[vost] {}\n", context->error());
        fmt::print(stderr, "the generated application context failed during creation\n");
        std::exit(101);
    }

    auto app = builder.build(std::move(**context));
    if (!app) fatal(fmt::format("error building the application: {}", app.error()));
    return app->run(on_run_event);
}

std::expected<void, std::string> app_setup(const platform::AppHandle& app) {
    AppMode mode = current_app_mode();
    app.manage(std::make_shared<PendingResetToken>());
    app.manage(std::make_shared<StartupState>());

    if (mode == AppMode::Offline) {
        return std::unexpected(std::string("offline mode is not available in this build yet"));
    }
    if (auto state = app.state<StartupState>()) state->set(StartupReady{});
    app.emit("backend-ready", nullptr);
    return {};
}

void on_run_event(const platform::AppHandle& app, platform::RunEvent event) {
    if (event == platform::RunEvent::Exit) shutdown_services(app);
}

void shutdown_services(const platform::AppHandle&) {
    // The local API service and PostgreSQL are added with offline mode.
}

bool invoke_handler(platform::Invocation&) { return false; }

}  // namespace vost
