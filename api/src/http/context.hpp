#pragma once
// What a route declares about its callers, and what its handler is given: the request and, for
// every operation that is not public, the caller resolved before the handler runs.

#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "caller.hpp"
#include "http/reply.hpp"
#include "http/request.hpp"

namespace brenvika::http {

// Who may call a route, and whether calling it changes the company's records. A route whose
// method is not GET or HEAD is a business write unless it says otherwise; the one rule of
// dispatch refuses every business write while a branch is viewed (READ_ONLY_SCOPE), to a viewer,
// and to a craftsman unless the route is workshop work (the service then checks the workshop is
// the craftsman's own).
class Access {
  public:
    enum class Kind {
        standard,       // reads by GET; any other method is a business write
        own,            // the caller's own records (session, preferences, password,
                        // notification state): any role, also while a branch is viewed
        check,          // a POST that only reads (a PIN check): like a GET
        workshop_work,  // a write the craftsman may make on its own workshops
    };

    // Anyone, signed in or not; no session is looked at.
    static Access anyone() { return Access(true, 0, Kind::standard); }
    // Any signed-in user, whatever the role.
    static Access signed_in() { return roles({Role::owner, Role::viewer, Role::craftsman}); }
    static Access roles(std::initializer_list<Role> allowed) {
        return Access(false, mask_of(allowed), Kind::standard);
    }
    static Access own() {
        return Access(false, mask_of({Role::owner, Role::viewer, Role::craftsman}), Kind::own);
    }
    static Access check() {
        return Access(false, mask_of({Role::owner, Role::viewer, Role::craftsman}), Kind::check);
    }
    static Access workshop_work() {
        return Access(false, mask_of({Role::owner, Role::craftsman}), Kind::workshop_work);
    }

    bool is_public() const { return public_; }
    bool allows(Role role) const { return (mask_ & bit(role)) != 0; }
    Kind kind() const { return kind_; }

  private:
    Access(bool is_public, unsigned mask, Kind kind)
        : public_(is_public), mask_(mask), kind_(kind) {}
    static unsigned bit(Role role) { return 1u << static_cast<unsigned>(role); }
    static unsigned mask_of(std::initializer_list<Role> allowed) {
        unsigned mask = 0;
        for (const Role r : allowed)
            mask |= bit(r);
        return mask;
    }

    bool public_;
    unsigned mask_;
    Kind kind_;
};

// The role and scope rule for a resolved caller: nothing when the call may go on.
std::optional<ApiError> refusal(const Access& access, std::string_view method,
                                const Caller& caller);

struct Context {
    const Request& request;
    const Caller* caller = nullptr;  // set for every operation that is not public

    const Caller& who() const { return *caller; }
    // A named part of the route's pattern ("/printer-configs/:id"), empty when absent.
    std::string path_param(const std::string& name) const {
        const auto it = request.path_params.find(name);
        return it == request.path_params.end() ? std::string() : it->second;
    }
};

// Turns a request's credentials and X-Active-Company into the caller, or the error to answer.
using CallerResolver = std::function<std::expected<Caller, ApiError>(const Request&)>;

}  // namespace brenvika::http
