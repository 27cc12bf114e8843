#pragma once
// Waiting for a condition that another thread or process makes true.

#include <chrono>
#include <thread>

namespace vost::testing {

// Polls `condition` every `step` until it holds or `limit` has passed; the last look decides.
template <class F>
bool eventually(F&& condition, std::chrono::milliseconds limit = std::chrono::seconds(15),
                std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(step);
    }
    return condition();
}

}  // namespace vost::testing
