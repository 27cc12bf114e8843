/*
 * Turns roles into their stored names and back, with role_name as the single source of the
 * spelling.
 */
#include "caller.hpp"

namespace brenvika {

std::string_view role_name(Role role) {
    switch (role) {
        case Role::owner:
            return "OWNER";
        case Role::viewer:
            return "VIEWER";
        case Role::craftsman:
            return "CRAFTSMAN";
    }
    return "VIEWER";
}

std::optional<Role> parse_role(std::string_view name) {
    // Matching is exact, so "owner" gives nullopt. A new role must join this list too, or its name
    // never parses.
    for (const Role role : {Role::owner, Role::viewer, Role::craftsman}) {
        if (role_name(role) == name)
            return role;
    }
    return std::nullopt;
}

}  // namespace brenvika
