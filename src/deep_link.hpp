#pragma once
// Password-reset deep links and the token they leave for the interface.

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace vost {

// Managed state: the reset token that arrived before the interface asked for it.
struct PendingResetToken {
    static constexpr const char* kStateName = "PendingResetToken";
    std::mutex mutex;
    std::optional<std::string> token;

    std::optional<std::string> take() {
        std::lock_guard lock(mutex);
        return std::exchange(token, std::nullopt);
    }
};

}  // namespace vost
