#pragma once
// One call from the page: a command name, its JSON arguments and a responder that settles the
// page's promise exactly once (from any thread).

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

#include "platform/app.hpp"

namespace vost::platform {

class Responder {
  public:
    // `settle(ok, value)` runs once; it is responsible for reaching the main loop.
    using Settle = std::function<void(bool ok, Json value)>;

    explicit Responder(Settle settle) : state_(std::make_shared<State>(std::move(settle))) {}

    void resolve(Json value) const { state_->finish(true, std::move(value)); }
    void reject(Json error) const { state_->finish(false, std::move(error)); }

  private:
    struct State {
        explicit State(Settle s) : settle(std::move(s)) {}
        // A responder dropped unanswered would leave the page's promise hanging forever.
        ~State() {
            if (settle)
                settle(false, Json("the command ended without an answer"));
        }
        void finish(bool ok, Json value) {
            Settle s;
            {
                std::lock_guard lock(mutex);
                s = std::move(settle);
                settle = nullptr;
            }
            if (s)
                s(ok, std::move(value));
        }
        std::mutex mutex;
        Settle settle;
    };
    std::shared_ptr<State> state_;
};

struct Invocation {
    std::string command;
    Json args;  // always an object
    AppHandle app;
    Responder responder;
};

// Returns false when the command is unknown; the framework then rejects the call itself.
using InvokeHandler = std::function<bool(Invocation&)>;

}  // namespace vost::platform
