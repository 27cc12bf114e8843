#pragma once
// The REST operations of the service under /api/v1.

#include <span>
#include <string_view>

namespace brenvika {

struct Operation {
    std::string_view name;
    std::string_view method;
    std::string_view path;  // relative to kApiPrefix, with {name} segments
};

inline constexpr std::string_view kApiPrefix = "/api/v1";

std::span<const Operation> catalogue();

}  // namespace brenvika
