#pragma once
// The one reader of request bodies. A body is a JSON object read field by field into a typed
// form; every fault is kept, and the form comes back only when there was none. Faults are 400:
// INVALID_JSON when the bytes are not a JSON object, else VALIDATION_ERROR with one detail per
// field (its name and MISSING, WRONG_TYPE, INVALID_CHARACTER or OUT_OF_RANGE).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "http/reply.hpp"

namespace brenvika::http {

class BodyReader {
  public:
    explicit BodyReader(Json object) : body_(std::move(object)) {}

    // A string without NUL (the database takes none, and the driver would cut the text there).
    std::string text(std::string_view field);
    // Absent or null: nullopt.
    std::optional<std::string> optional_text(std::string_view field);
    // A whole number within [min, max]; 3.0 counts as 3.
    std::int64_t integer(std::string_view field, std::int64_t min, std::int64_t max);
    std::optional<std::int64_t> optional_integer(std::string_view field, std::int64_t min,
                                                 std::int64_t max);
    bool boolean(std::string_view field);
    std::optional<bool> optional_boolean(std::string_view field);
    // A non-negative decimal, as a JSON number or text, with at most `max_integer_digits` before
    // the point and six after it; given back as its decimal text so that no double rounds it.
    std::optional<std::string> optional_decimal(std::string_view field, int max_integer_digits);
    // The same, where only a JSON number will do: a text is WRONG_TYPE.
    std::optional<std::string> optional_number(std::string_view field, int max_integer_digits);
    // A list of objects, each read by `item` with its own reader; a fault inside names the field
    // as "field[i].name". Absent and not required: empty.
    template <typename Item>
    auto objects(std::string_view field, Item&& item, bool required = true)
        -> std::vector<std::invoke_result_t<Item, BodyReader&>>;
    // An object read by `item`; absent or null: nullopt.
    template <typename Item>
    auto optional_object(std::string_view field, Item&& item)
        -> std::optional<std::invoke_result_t<Item, BodyReader&>>;

    const std::vector<ErrorDetail>& faults() const { return faults_; }

  private:
    // The field's value, or null after noting it missing (when required).
    const Json* find(std::string_view field, bool required);
    void fault(std::string_view field, std::string code, std::string message);

    void adopt(std::string_view prefix, const std::vector<ErrorDetail>& inner);

    Json body_;
    std::vector<ErrorDetail> faults_;
};

template <typename Item>
auto BodyReader::objects(std::string_view field, Item&& item, bool required)
    -> std::vector<std::invoke_result_t<Item, BodyReader&>> {
    std::vector<std::invoke_result_t<Item, BodyReader&>> out;
    const Json* value = find(field, required);
    if (value == nullptr)
        return out;
    if (!value->is_array()) {
        fault(field, "WRONG_TYPE", std::string(field) + " liste olmalıdır.");
        return out;
    }
    for (std::size_t i = 0; i < value->size(); ++i) {
        const std::string prefix = std::string(field) + "[" + std::to_string(i) + "]";
        if (!(*value)[i].is_object()) {
            fault(prefix, "WRONG_TYPE", prefix + " nesne olmalıdır.");
            continue;
        }
        BodyReader inner((*value)[i]);
        out.push_back(item(inner));
        adopt(prefix, inner.faults());
    }
    return out;
}

template <typename Item>
auto BodyReader::optional_object(std::string_view field, Item&& item)
    -> std::optional<std::invoke_result_t<Item, BodyReader&>> {
    const Json* value = find(field, false);
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_object()) {
        fault(field, "WRONG_TYPE", std::string(field) + " nesne olmalıdır.");
        return std::nullopt;
    }
    BodyReader inner(*value);
    auto out = item(inner);
    adopt(field, inner.faults());
    return out;
}

// The body as a JSON object; an empty body (blanks only) counts as {}.
std::expected<Json, ApiError> parse_object(std::string_view bytes);

// Reads `bytes` with `fields`, which builds the form from a BodyReader (fields are read in the
// order written, which is the order of the details):
//   read_body(request.body, [](BodyReader& b) { return Login{b.text("username"),
//   b.text("password")}; })
template <typename Fields>
auto read_body(std::string_view bytes, Fields&& fields)
    -> std::expected<std::invoke_result_t<Fields, BodyReader&>, ApiError> {
    auto object = parse_object(bytes);
    if (!object)
        return std::unexpected(std::move(object.error()));
    BodyReader reader(std::move(*object));
    auto form = fields(reader);
    if (!reader.faults().empty())
        return std::unexpected(errors::validation(reader.faults()));
    return form;
}

}  // namespace brenvika::http
