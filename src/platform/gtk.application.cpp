/*
 * Assembles the application and carries it from startup to teardown on the GTK main loop. The
 * builder collects plugins and callbacks, then moves them into one shared Impl while preparing
 * folders, logging and GTK; running it creates the web view, enters the loop and, once that ends,
 * takes everything down in a fixed order. The frontend is the bridge for the application handle:
 * it queues tasks onto the loop and reaches the windows through a pointer that is set only while
 * the web view exists.
 */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/application.hpp"
#include "platform/files.hpp"
#include "platform/log.hpp"
#include "platform/paths.hpp"
#include "platform/private/webkit.webview.hpp"

namespace vost::platform {
namespace {

// Runs posted tasks on the GTK main loop and reaches the windows.
class GtkFrontend final : public Frontend {
  public:
    // GLib takes a plain function and a data pointer, so the task is moved to the heap and deleted
    // by the destroy callback once its source is removed. The source may be added from any thread.
    // Default priority runs tasks ahead of ordinary idle work, so redraws can't hold them back.
    void post(std::function<void()> task) override {
        auto* boxed = new std::function<void()>(std::move(task));
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }
    // Before the web view exists and after teardown the pointer is null, and the event is dropped.
    void emit_to_windows(const std::string& event, const std::string& payload_json) override {
        if (host)
            host->emit(event, payload_json);
    }
    void quit_loop() override {
        // gtk_main_quit is valid only inside a running loop; the level is 0 outside one.
        if (gtk_main_level() > 0)
            gtk_main_quit();
    }
    void focus_main_window() override {
        if (host)
            host->focus_main();
    }

    // Borrowed from Impl::web, and cleared before that is destroyed.
    WebViewHost* host = nullptr;
};

}  // namespace

struct Application::Impl {
    std::vector<std::string> args;
    // The file the program was started from: after an update replaced it, /proc/self/exe
    // still names the old, deleted image, and a restart must start the new one.
    std::string program_file;
    std::vector<std::unique_ptr<Plugin>> plugins;
    InvokeHandler invoke_handler;
    SetupFn setup;
    AssetTable assets;
    std::shared_ptr<GtkFrontend> frontend;
    // Empty until build creates the handle from the configuration; the later code dereferences it
    // without a check.
    std::optional<AppHandle> handle;
    std::unique_ptr<WebViewHost> web;
    bool automation = false;
};

// Copies the arguments, because a restart passes them on again.
AppBuilder::AppBuilder(int argc, char** argv) : args_(argv, argv + argc) {}

// Registration order is also the order in which on_build, on_ready and on_exit are called.
AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}
// Useful only before build, which moves the plugins out.
std::vector<std::string> AppBuilder::plugin_names() const {
    std::vector<std::string> names;
    for (const auto& plugin : plugins_)
        names.emplace_back(plugin->name());
    return names;
}
AppBuilder& AppBuilder::log_targets(LogTargets targets) {
    log_targets_ = targets;
    return *this;
}
AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
    invoke_handler_ = std::move(handler);
    return *this;
}
AppBuilder& AppBuilder::setup(SetupFn setup) {
    setup_ = std::move(setup);
    return *this;
}

// Uses the builder up: plugins and callbacks are moved into the application, so it can be called
// once. The folders come before logging, whose file lies in one of them.
std::expected<Application, std::string> AppBuilder::build(AppContext context) {
    // Blank windows on some GPUs otherwise.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);

    // The session token and the logs live below these: owner-only, whatever the umask.
    if (auto dir = Paths::app_data_dir(context.config.identifier))
        (void)make_private_dir(*dir);
    if (auto dir = Paths::app_log_dir(context.config.identifier))
        (void)make_private_dir(*dir);
    LogSetup log_setup{log_targets_.to_stdout, std::nullopt};
    if (log_targets_.to_log_dir) {
        if (auto dir = Paths::app_log_dir(context.config.identifier))
            log_setup.file = *dir / (context.config.package_name + ".log");
    }
    init_log_facility(log_setup);

    // GTK is shown only the program name, so it neither consumes nor rejects the program's own
    // options, such as --automation.
    int argc = 1;
    char* argv0 = args_.empty() ? nullptr : args_.front().data();
    char** argv = &argv0;
    GError* error = nullptr;
    if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &error)) {
        std::string text = error ? error->message : "cannot open the display";
        if (error)
            g_error_free(error);
        return std::unexpected(text);
    }

    auto impl = std::make_unique<Application::Impl>();
    impl->args = args_;
    std::error_code ec;
    // Read at startup, while the link still names a file in place. On failure the string stays
    // empty and a restart falls back to /proc/self/exe.
    impl->program_file = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    impl->plugins = std::move(plugins_);
    impl->invoke_handler = std::move(invoke_handler_);
    impl->setup = std::move(setup_);
    impl->assets = context.assets;
    impl->frontend = std::make_shared<GtkFrontend>();
    impl->handle = AppHandle::create(std::move(context.config), impl->frontend);
    for (const auto& arg : args_)
        if (arg == "--automation")
            impl->automation = true;

    // The first plugin that fails ends the build, with its name before the error; later ones are
    // not asked.
    for (auto& plugin : impl->plugins) {
        if (auto built = plugin->on_build(*impl->handle); !built)
            return std::unexpected(fmt::format("{}: {}", plugin->name(), built.error()));
    }
    return Application(std::move(impl));
}

Application::Application(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here rather than in the header, because destroying the unique_ptr needs the complete
// Impl.
Application::Application(Application&&) noexcept = default;
Application& Application::operator=(Application&&) noexcept = default;
Application::~Application() = default;

AppHandle Application::handle() const {
    return *impl_->handle;
}

int Application::run(RunEventFn on_event) {
    Impl& impl = *impl_;
    AppHandle app = *impl.handle;

    auto data_dir = Paths::webview_data_dir(app.config().identifier);
    WebViewHost::Options options;
    options.automation = impl.automation;
    options.data_dir = data_dir ? *data_dir : Paths::temp_dir() / "vost-webview";
    if (auto log_dir = Paths::app_log_dir(app.config().identifier))
        options.cache_dir = *log_dir / "webview-cache";
    else
        options.cache_dir = options.data_dir / "cache";

    bool setup_failed = false;
    // The order matters: plugins get ready before the page can load, and the frontend receives its
    // host before the window is created, so events sent during creation aren't lost. The captured
    // locals stay valid because run returns only after the loop.
    app.run_on_main_thread([&] {
        for (auto& plugin : impl.plugins)
            plugin->on_ready(app);
        impl.web = std::make_unique<WebViewHost>(app, impl.assets, impl.invoke_handler, options);
        impl.frontend->host = impl.web.get();
        impl.web->on_last_window_closed = [&] {
            on_event(app, RunEvent::ExitRequested);
            app.exit(0);
        };
        impl.web->create_main_window();
        if (impl.setup) {
            if (auto result = impl.setup(app); !result) {
                fmt::print(stderr, "[vost] setup failed: {}\n", result.error());
                // Remembered separately so that the result is 1 even if a later exit call, such as
                // one from a signal, stores 0. Ready is not sent, but the teardown below still
                // runs.
                setup_failed = true;
                app.exit(1);
                return;
            }
        }
        on_event(app, RunEvent::Ready);
    });

    // A polite ending by signal (logout, `kill`, Ctrl-C) takes the same road as quitting, so the
    // local services are stopped instead of being left running.
    std::vector<guint> signal_sources;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // GLib calls this from the main loop rather than inside the signal handler, so ordinary
        // code may run in it.
        signal_sources.push_back(g_unix_signal_add(
            signal,
            [](gpointer data) -> gboolean {
                static_cast<AppHandle*>(data)->exit(0);
                // Keeping the source means a second signal is handled the same way, and leaves its
                // id valid for the removal after the loop.
                return G_SOURCE_CONTINUE;
            },
            &app));
    }

    gtk_main();
    // The sources hold a pointer to the local `app`, so they must go before this function returns.
    for (guint source : signal_sources)
        g_source_remove(source);

    // Sent while plugins, web view and managed state still exist, so listeners can use them a last
    // time.
    on_event(app, RunEvent::Exit);
    for (auto& plugin : impl.plugins)
        plugin->on_exit(app);
    // Cleared first, so that an event emitted while the web view is being destroyed finds null and
    // not a dying object.
    impl.frontend->host = nullptr;
    impl.web.reset();
    // Workers may hold handles; stop them here on the main thread, then drop the managed state
    // (its owners stop their threads and children as they go).
    impl.handle->core()->tasks.reset();
    impl.handle->core()->blocking.reset();
    impl.handle->core()->state.clear();
    int code = setup_failed ? 1 : impl.handle->core()->exit_code.load();

    if (impl.handle->core()->restart_requested) {
        // The pointers borrow from impl.args, which outlives the call; execv needs the closing
        // null.
        std::vector<char*> argv;
        for (auto& arg : impl.args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // execv discards buffered output along with the old process image, so it is flushed first.
        // On success execv doesn't return; the message and the exit code below are reached only
        // when it fails.
        fflush(nullptr);
        execv(impl.program_file.empty() ? "/proc/self/exe" : impl.program_file.c_str(),
              argv.data());
        fmt::print(stderr, "[vost] restart failed: {}\n", std::strerror(errno));
    }
    return code;
}

}  // namespace vost::platform
