#pragma once
// Checked reading of JSON documents that users and the settings file provide: repeated keys are
// refused, integers must fit their field (nlohmann's get<> would silently wrap), and every error
// names the field it concerns.

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vost::scale::json {

using Json = nlohmann::ordered_json;

// Parses `text`; a syntax error answers the parser's own text, a key repeated within one object
// answers "duplicate field `key`".
std::expected<Json, std::string> parse_strict(std::string_view text);

// "invalid type: string, expected u8" and the like, with the field path appended when known.
std::string type_error(const Json& value, std::string_view expected, std::string_view path);

template <class T>
constexpr std::string_view integer_name() {
    if constexpr (std::same_as<T, std::uint8_t>)
        return "u8";
    else if constexpr (std::same_as<T, std::uint16_t>)
        return "u16";
    else if constexpr (std::same_as<T, std::uint32_t>)
        return "u32";
    else if constexpr (std::same_as<T, std::uint64_t>)
        return "u64";
    else if constexpr (std::same_as<T, std::int32_t>)
        return "i32";
    else
        return "i64";
}

// An integer of exactly type T: floats, strings and values outside T's range are errors.
template <std::integral T>
std::expected<T, std::string> read_integer(const Json& value, std::string_view path) {
    const std::string_view name = integer_name<T>();
    std::string where = path.empty() ? "" : fmt::format(" at `{}`", path);
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return std::unexpected(
                fmt::format("invalid value: integer `{}`, expected {}{}", v, name, where));
        return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (v < 0)
                return std::unexpected(
                    fmt::format("invalid value: integer `{}`, expected {}{}", v, name, where));
            if (static_cast<std::uint64_t>(v) >
                static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return std::unexpected(
                    fmt::format("invalid value: integer `{}`, expected {}{}", v, name, where));
        } else {
            if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                return std::unexpected(
                    fmt::format("invalid value: integer `{}`, expected {}{}", v, name, where));
        }
        return static_cast<T>(v);
    }
    return std::unexpected(type_error(value, name, path));
}

std::expected<std::string, std::string> read_string(const Json& value, std::string_view path);
std::expected<bool, std::string> read_bool(const Json& value, std::string_view path);

// The member `key` of `object`, or "missing field `key`".
std::expected<const Json*, std::string> required(const Json& object, std::string_view key,
                                                 std::string_view path);
// The member `key`, or null when absent. A JSON null counts as absent, as for optional fields.
const Json* optional(const Json& object, std::string_view key);

// "a.b" from "a" and "b"; just "b" at the top.
std::string join_path(std::string_view parent, std::string_view key);

// "invalid type: ..., expected struct X" unless `value` is an object.
std::expected<void, std::string> expect_object(const Json& value, std::string_view what,
                                               std::string_view path);

}  // namespace vost::scale::json
