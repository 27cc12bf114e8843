#pragma once
// Named threads with an explicit stack size (std::thread offers neither).

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace vost::platform {

// Names the calling thread; Linux allows 15 bytes, so longer names are cut (at a UTF-8
// boundary), never refused.
void set_current_thread_name(std::string_view name);

// Runs `body` on a new thread with the given stack size and waits for it. Returns the error
// text of pthread_create when the thread cannot be started.
std::expected<void, std::string> run_on_thread_and_join(std::string_view name,
                                                        std::size_t stack_size,
                                                        std::function<void()> body);

}  // namespace vost::platform
