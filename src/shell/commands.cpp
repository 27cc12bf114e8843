/*
 * Fills the command table with the names the interface can call and the handlers behind them. The
 * handlers are thin: they pass the application handle and the decoded arguments on, and turn
 * results into JSON or an error text. The mode given with a name decides how its handler is run,
 * so a handler that starts to wait for something needs its mode changed as well.
 */
#include "shell/commands.hpp"

#include <string>

#include "platform/save_dialog.hpp"
#include "shell/deep_link.hpp"
#include "shell/google_auth.hpp"
#include "shell/logging.hpp"
#include "shell/share.hpp"
#include "shell/update/update_attempt.hpp"
#include "shell/update/updater.hpp"
#include "util/text.hpp"

namespace vost {

void register_shell_commands(platform::CommandTable& t) {
    using platform::AppHandle;
    using platform::Json;
    using platform::keys;
    using platform::kNoArgs;
    using platform::State;
    constexpr auto Sync = platform::CommandMode::Sync;
    constexpr auto Async = platform::CommandMode::Async;
    constexpr auto Blocking = platform::CommandMode::Blocking;

    t.add("quit_app", Sync, kNoArgs, [](AppHandle app) { app.exit(0); });
    t.add("get_log_dir", Sync, kNoArgs, [](AppHandle app) -> std::expected<Json, std::string> {
        auto dir = logging::log_dir(app);
        if (!dir)
            return std::unexpected(dir.error());
        // JSON text has to be UTF-8, while a path may hold other bytes, so the path is converted
        // first.
        return Json(lossy_utf8(dir->string()));
    });
    t.add("take_pending_reset_token", Sync, kNoArgs, [](State<PendingResetToken> pending) {
        // Taking empties the store, so a second call gets null until another reset link arrives.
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
    // Returns once the browser is opened and the listening thread runs. The outcome follows as a
    // "google-login-success" or "google-login-error" event.
    t.add("start_google_id_login", Sync, kNoArgs,
          [](AppHandle app) { return start_google_id_login(app); });
    // The handler's text parameters stand in the order of these keys: data first, then the name.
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
}

}  // namespace vost
