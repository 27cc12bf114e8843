/*
 * Parses JSON text strictly and offers small checked readers that return either a value or an
 * error sentence, so a caller can pass the first failure straight up. parse_strict produces the
 * document, required and optional find a member, and the read functions check its type before
 * converting it. Paths travel along as text so that an error can name a nested field.
 */
#include "scale/json_read.hpp"

#include <set>
#include <vector>

namespace vost::scale::json {

std::expected<Json, std::string> parse_strict(std::string_view text) {
    // One set of seen keys for each object still open, innermost last: {"a":{"a":1}} passes, while
    // {"a":1,"a":2} is a duplicate.
    std::vector<std::set<std::string>> keys;
    std::optional<std::string> duplicate;
    auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                keys.emplace_back();
                break;
            case Json::parse_event_t::object_end:
                if (!keys.empty())
                    keys.pop_back();
                break;
            case Json::parse_event_t::key:
                // The first repeated key is kept and parsing goes on, so a later syntax error is
                // reported in its place.
                if (!keys.empty() && parsed.is_string() &&
                    !keys.back().insert(parsed.get<std::string>()).second && !duplicate)
                    duplicate = parsed.get<std::string>();
                break;
            default:
                break;
        }
        // Returning false would make the parser drop the element.
        return true;
    };
    try {
        Json value = Json::parse(text.begin(), text.end(), callback);
        if (duplicate)
            return std::unexpected(fmt::format("duplicate field `{}`", *duplicate));
        return value;
    } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

std::string type_error(const Json& value, std::string_view expected, std::string_view path) {
    std::string where = path.empty() ? "" : fmt::format(" at `{}`", path);
    // type_name says just "number" for floats and integers alike, which would not explain why a
    // float was refused.
    std::string_view found = value.is_number_float() ? "floating point" : value.type_name();
    return fmt::format("invalid type: {}, expected {}{}", found, expected, where);
}

std::expected<std::string, std::string> read_string(const Json& value, std::string_view path) {
    if (!value.is_string())
        return std::unexpected(type_error(value, "a string", path));
    return value.get<std::string>();
}

std::expected<bool, std::string> read_bool(const Json& value, std::string_view path) {
    if (!value.is_boolean())
        return std::unexpected(type_error(value, "a boolean", path));
    return value.get<bool>();
}

std::expected<const Json*, std::string> required(const Json& object, std::string_view key,
                                                 std::string_view path) {
    auto it = object.find(key);
    if (it == object.end()) {
        std::string where = path.empty() ? "" : fmt::format(" at `{}`", path);
        return std::unexpected(fmt::format("missing field `{}`{}", key, where));
    }
    // Points into `object`, so it is good only while that document stays alive and unchanged. A
    // JSON null counts as present here.
    return &*it;
}

const Json* optional(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::string join_path(std::string_view parent, std::string_view key) {
    return parent.empty() ? std::string(key) : fmt::format("{}.{}", parent, key);
}

std::expected<void, std::string> expect_object(const Json& value, std::string_view what,
                                               std::string_view path) {
    if (!value.is_object())
        return std::unexpected(type_error(value, fmt::format("struct {}", what), path));
    return {};
}

}  // namespace vost::scale::json
