#pragma once
// The part of an HTTP request that handlers see, independent of the server library.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "http/reply.hpp"

namespace brenvika::http {

struct CaseInsensitiveLess {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};

struct Request {
    std::string method;
    std::string path;  // without the query
    std::unordered_map<std::string, std::string> path_params;
    std::multimap<std::string, std::string> query;
    std::map<std::string, std::string, CaseInsensitiveLess> headers;
    std::string body;
    std::string remote_addr;

    std::optional<std::string> header(std::string_view name) const;
    std::optional<std::string> query_value(std::string_view name) const;
};

}  // namespace brenvika::http
