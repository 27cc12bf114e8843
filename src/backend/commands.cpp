#include "backend/commands.hpp"

#include <string>

#include "backend/startup.hpp"

namespace vost {

void register_backend_commands(platform::CommandTable& t) {
    using platform::AppHandle;
    using platform::Json;
    using platform::kNoArgs;
    using platform::State;
    constexpr auto Sync = platform::CommandMode::Sync;

    t.add("get_startup_state", Sync, kNoArgs, [](AppHandle app, State<StartupState> state) {
        return Json(to_json(current_startup_status(app, *state)));
    });
    t.add(
        "get_db_connection_info", Sync, kNoArgs,
        [](AppHandle app) -> std::expected<Json, std::string> { return db_connection_info(app); });
}

}  // namespace vost
