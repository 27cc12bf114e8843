#pragma once
// What a handler answers: a success in the envelope {data, meta?}, or an ApiError that the one
// error renderer turns into {error: {code, message, details}}.

#include <nlohmann/json.hpp>

#include <expected>
#include <utility>
#include <vector>

#include "http/error.hpp"

namespace brenvika::http {

using Json = nlohmann::json;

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

}  // namespace brenvika::http
