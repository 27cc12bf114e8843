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

    const std::vector<ErrorDetail>& faults() const { return faults_; }

  private:
    // The field's value, or null after noting it missing (when required).
    const Json* find(std::string_view field, bool required);
    void fault(std::string_view field, std::string code, std::string message);

    Json body_;
    std::vector<ErrorDetail> faults_;
};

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
