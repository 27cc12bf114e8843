#pragma once
// What a handler answers: a success in the envelope {data, meta?}, or an ApiError that the one
// error renderer turns into {error: {code, message, details}}.

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenvika::http {

using Json = nlohmann::json;

struct ErrorDetail {
    std::string message;
    std::string field;  // left out of the answer when empty
    std::string code;  // what is wrong with the field (MISSING, WRONG_TYPE …); left out when empty
};

// An HTTP-shaped failure. Services return these; only the renderer builds error answers. The
// message is shown to the user as it is, so it is a stable Turkish sentence, never a driver text.
struct ApiError {
    int status = 500;
    std::string code;
    std::string message;
    std::vector<ErrorDetail> details;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct Reply {
    int status = 200;
    Json body;
    std::vector<std::pair<std::string, std::string>> headers;
};

using Result = std::expected<Reply, ApiError>;

inline Reply ok(Json data, int status = 200) {
    return Reply{status, Json{{"data", std::move(data)}}, {}};
}
inline Reply ok_list(Json data, Json meta) {
    return Reply{200, Json{{"data", std::move(data)}, {"meta", std::move(meta)}}, {}};
}

Json error_body(const ApiError& error);

// For a family's own error codes: status, code and the stable text shown to the user.
ApiError make_error(int status, std::string code, std::string message);

// The codes any family may answer with; each family declares its own beside its service.
namespace errors {
ApiError not_found();
ApiError method_not_allowed(std::string allow);
ApiError not_implemented(std::string_view operation);
ApiError origin_not_allowed();
ApiError invalid_json();
ApiError validation(std::vector<ErrorDetail> details);
ApiError internal();
ApiError database_unavailable();
ApiError server_busy();
ApiError unauthorized();
ApiError forbidden();
ApiError from_http_status(int status);  // the server library's own failures (bad request …)
}  // namespace errors

}  // namespace brenvika::http
