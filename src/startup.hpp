#pragma once
// The start-up status that the interface reads before it uses the local backend.

#include <mutex>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace vost {

struct StartupPending {};
struct StartupReady {};
struct StartupError {
    std::string stage;    // "postgresql" or "sidecar"
    std::string message;
};
using StartupStatus = std::variant<StartupPending, StartupReady, StartupError>;

// {"status":"pending"}, {"status":"ready"}, {"status":"error","stage":…,"message":…}
nlohmann::ordered_json to_json(const StartupStatus& status);

// Managed state: the current status, locked only to read or replace it.
struct StartupState {
    static constexpr const char* kStateName = "StartupState";
    std::mutex mutex;
    StartupStatus status = StartupPending{};

    StartupStatus get() {
        std::lock_guard lock(mutex);
        return status;
    }
    void set(StartupStatus next) {
        std::lock_guard lock(mutex);
        status = std::move(next);
    }
};

}  // namespace vost
