#pragma once
// What a handler answers: a success in the envelope {data, meta?}, or an ApiError that the one
// error renderer turns into {error: {code, message, details}}.

#include <nlohmann/json.hpp>

#include <expected>
#include <memory>
#include <utility>
#include <vector>

#include "http/error.hpp"
#include "http/stream.hpp"

namespace brenvika::http {

using Json = nlohmann::json;

struct Reply {
    int status = 200;
    Json body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const StreamReply> stream;  // set: `body` is ignored and the answer stays open
};

using Result = std::expected<Reply, ApiError>;

inline Reply ok(Json data, int status = 200) {
    return Reply{status, Json{{"data", std::move(data)}}, {}};
}
inline Reply ok_list(Json data, Json meta) {
    return Reply{200, Json{{"data", std::move(data)}, {"meta", std::move(meta)}}, {}};
}

// A family service's outcome as the answer: its value as `data`, or its error.
template <typename T>
Result answer(std::expected<T, ApiError> outcome, int status = 200) {
    if (!outcome)
        return std::unexpected(std::move(outcome.error()));
    return ok(Json(std::move(*outcome)), status);
}

// A change that answers nothing: 204, or its error.
inline Result no_content(std::expected<void, ApiError> outcome) {
    if (!outcome)
        return std::unexpected(std::move(outcome.error()));
    return Reply{204, Json(), {}};
}

Json error_body(const ApiError& error);

}  // namespace brenvika::http
