#pragma once
// Building and running the desktop application: plugins, log targets, the command handler, the
// setup step, then the GTK event loop with window "main".

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.hpp"
#include "platform/assets.hpp"
#include "platform/invoke.hpp"

namespace vost::platform {

// The application context: configuration values and the embedded interface.
struct AppContext {
    AppConfig config;
    AssetTable assets;
};

// A facility registered on the builder. Hooks run on the main thread.
class Plugin {
  public:
    virtual ~Plugin() = default;
    virtual std::string_view name() const = 0;
    // While the application is built, before the event loop; an error is fatal.
    virtual std::expected<void, std::string> on_build(const AppHandle&) { return {}; }
    // When the loop is ready, before window "main" is created and before setup.
    virtual void on_ready(const AppHandle&) {}
    // After the exit event, before the program ends or restarts.
    virtual void on_exit(const AppHandle&) {}
};

struct LogTargets {
    bool to_stdout = true;
    bool to_log_dir = true;  // the facility's file in the per-application log directory
    bool to_webview = true;  // every record is sent to the page as "log://log"
};

using SetupFn = std::function<std::expected<void, std::string>(const AppHandle&)>;
using RunEventFn = std::function<void(const AppHandle&, RunEvent)>;

class Application;

class AppBuilder {
  public:
    AppBuilder(int argc, char** argv);
    AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
    // The registered plugins' names, in registration order.
    std::vector<std::string> plugin_names() const;
    AppBuilder& log_targets(LogTargets targets);
    AppBuilder& invoke_handler(InvokeHandler handler);
    AppBuilder& setup(SetupFn setup);
    std::expected<Application, std::string> build(AppContext context);

  private:
    std::vector<std::string> args_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    LogTargets log_targets_;
    InvokeHandler invoke_handler_;
    SetupFn setup_;
};

class Application {
  public:
    Application(Application&&) noexcept;
    Application& operator=(Application&&) noexcept;
    ~Application();

    AppHandle handle() const;
    // Runs the event loop until the program ends. Returns the exit code; when a restart was
    // requested the program is started again in place of returning.
    int run(RunEventFn on_event);

    struct Impl;

  private:
    friend class AppBuilder;
    explicit Application(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vost::platform
