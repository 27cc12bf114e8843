#pragma once
// What a route declares about its callers, and what its handler is given: the request and, for
// every operation that is not public, the caller resolved before the handler runs.

#include <expected>
#include <functional>
#include <initializer_list>

#include "caller.hpp"
#include "http/reply.hpp"
#include "http/request.hpp"

namespace brenvika::http {

class Access {
  public:
    // Anyone, signed in or not; no session is looked at.
    static Access anyone() { return Access(true, 0); }
    // Any signed-in user, whatever the role.
    static Access signed_in() { return roles({Role::owner, Role::viewer, Role::craftsman}); }
    static Access roles(std::initializer_list<Role> allowed) {
        unsigned mask = 0;
        for (const Role r : allowed)
            mask |= bit(r);
        return Access(false, mask);
    }

    bool is_public() const { return public_; }
    bool allows(Role role) const { return (mask_ & bit(role)) != 0; }

  private:
    Access(bool is_public, unsigned mask) : public_(is_public), mask_(mask) {}
    static unsigned bit(Role role) { return 1u << static_cast<unsigned>(role); }

    bool public_;
    unsigned mask_;
};

struct Context {
    const Request& request;
    const Caller* caller = nullptr;  // set for every operation that is not public

    const Caller& who() const { return *caller; }
};

// Turns a request's credentials and X-Active-Company into the caller, or the error to answer.
using CallerResolver = std::function<std::expected<Caller, ApiError>(const Request&)>;

}  // namespace brenvika::http
