#pragma once
// A failure as services return it: status, a stable code and the text shown to the user, with
// one detail per faulty field. Only the one renderer (http/dispatch.hpp) turns it into an answer.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenvika::http {

struct ErrorDetail {
    std::string message;
    std::string field;  // left out of the answer when empty
    std::string code;  // what is wrong with the field (MISSING, WRONG_TYPE …); left out when empty
};

// The message is shown to the user as it is, so it is a stable Turkish sentence, never a driver
// text.
struct ApiError {
    int status = 500;
    std::string code;
    std::string message;
    std::vector<ErrorDetail> details;
    std::vector<std::pair<std::string, std::string>> headers;
};

// For a family's own error codes: status, code and the stable text shown to the user.
ApiError make_error(int status, std::string code, std::string message);

// The codes any family may answer with; each family declares its own beside its service.
namespace errors {
ApiError not_found();
ApiError method_not_allowed(std::string allow);
ApiError not_implemented(std::string_view operation);
ApiError origin_not_allowed();
ApiError invalid_json();
ApiError unsupported_media_type();
ApiError payload_too_large();
ApiError validation(std::vector<ErrorDetail> details);
ApiError internal();
ApiError database_unavailable();
ApiError storage_full();
ApiError server_busy();
ApiError unauthorized();
ApiError forbidden();
ApiError read_only_scope();             // a write while a branch is viewed
ApiError from_http_status(int status);  // the server library's own failures (bad request …)
}  // namespace errors

}  // namespace brenvika::http
