/*
 * Turns the start-up status into its JSON object, with one shape per variant alternative chosen at
 * compile time.
 */
#include "startup.hpp"

namespace vost {

nlohmann::ordered_json to_json(const StartupStatus& status) {
    return std::visit(
        [](const auto& s) -> nlohmann::ordered_json {
            using S = std::decay_t<decltype(s)>;
            // The last branch takes whatever is neither pending nor ready, so a new alternative
            // without a stage and a message does not compile here.
            if constexpr (std::is_same_v<S, StartupPending>) return {{"status", "pending"}};
            else if constexpr (std::is_same_v<S, StartupReady>) return {{"status", "ready"}};
            else return {{"status", "error"}, {"stage", s.stage}, {"message", s.message}};
        },
        status);
}

}  // namespace vost
