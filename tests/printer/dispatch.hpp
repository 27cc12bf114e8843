/*
 * Sends a command with JSON arguments through invoke_handler and turns the responder's callback
 * into a future, so that a test can wait for the answer or keep several commands running.
 */
#pragma once
// Invoking a command through the host's real command table, as the page does.

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "lib.hpp"
#include "platform/invoke.hpp"
#include "support/recording_frontend.hpp"

namespace vost::testing {

struct Answer {
    bool ok = false;
    platform::Json value;
};

class Dispatcher {
  public:
    Answer invoke(const std::string& command, platform::Json args,
                  std::chrono::seconds limit = std::chrono::seconds(60)) {
        auto future = start(command, std::move(args));
        // A time-out becomes a failed answer. Dropping a future made from a promise does not
        // block, so a command that hangs cannot hold up the test here.
        if (future.wait_for(limit) != std::future_status::ready)
            return {false, "timed out"};
        return future.get();
    }

    // Sends the command and returns at once; the answer arrives in the future.
    std::future<Answer> start(const std::string& command, platform::Json args) {
        // The responder shares ownership of the promise, because it may answer after start has
        // returned.
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        platform::Invocation invocation{command, std::move(args), app_,
                                        platform::Responder([promise](bool ok, platform::Json v) {
                                            promise->set_value({ok, std::move(v)});
                                        })};
        if (!vost::invoke_handler(invocation))
            promise->set_value({false, "unknown command"});
        return future;
    }

  private:
    // Declared before app_, since members are initialised in this order and app_ is created from
    // it.
    std::shared_ptr<RecordingFrontend> frontend_ = std::make_shared<RecordingFrontend>();
    platform::AppHandle app_ = platform::AppHandle::create(test_app_config(), frontend_);
};

}  // namespace vost::testing
