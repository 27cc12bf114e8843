#pragma once
// Who is calling: resolved once per request, before any family code, for every operation that is
// not public. Services take it as it is; they never see the request it came from.

#include <optional>
#include <string>
#include <string_view>

namespace brenvika {

enum class Role { owner, viewer, craftsman };

struct Caller {
    std::string user_id;
    std::string session_id;
    Role role = Role::viewer;
    std::string company_id;         // the user's own company
    std::string active_company_id;  // the branch in view (X-Active-Company), else company_id
};

// "OWNER", "VIEWER", "CRAFTSMAN" as stored and sent.
std::string_view role_name(Role role);
std::optional<Role> parse_role(std::string_view name);

}  // namespace brenvika
