#include "http/body.hpp"

#include <fmt/format.h>

#include <cmath>

namespace brenvika::http {

std::expected<Json, ApiError> parse_object(std::string_view bytes) {
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return Json::object();
    Json parsed = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::unexpected(errors::invalid_json());
    return parsed;
}

void BodyReader::fault(std::string_view field, std::string code, std::string message) {
    faults_.push_back({std::move(message), std::string(field), std::move(code)});
}

const Json* BodyReader::find(std::string_view field, bool required) {
    const auto it = body_.find(field);
    if (it == body_.end() || it->is_null()) {
        if (required)
            fault(field, "MISSING", fmt::format("{} zorunludur.", field));
        return nullptr;
    }
    return &*it;
}

std::optional<std::string> BodyReader::optional_text(std::string_view field) {
    const Json* value = find(field, false);
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_string()) {
        fault(field, "WRONG_TYPE", fmt::format("{} metin olmalıdır.", field));
        return std::nullopt;
    }
    auto text = value->get<std::string>();
    if (text.find('\0') != std::string::npos) {
        fault(field, "INVALID_CHARACTER", fmt::format("{} geçersiz karakter içeriyor.", field));
        return std::nullopt;
    }
    return text;
}

std::string BodyReader::text(std::string_view field) {
    if (find(field, true) == nullptr)
        return {};
    return optional_text(field).value_or(std::string());
}

std::optional<std::int64_t> BodyReader::optional_integer(std::string_view field, std::int64_t min,
                                                         std::int64_t max) {
    const Json* value = find(field, false);
    if (value == nullptr)
        return std::nullopt;
    const auto out_of_range = [&] {
        fault(field, "OUT_OF_RANGE",
              fmt::format("{} {} ile {} arasında olmalıdır.", field, min, max));
        return std::nullopt;
    };
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        const auto n = value->get<std::int64_t>();
        if (n < min || n > max)
            return out_of_range();
        return n;
    }
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        // Non-negative numbers arrive unsigned: the lower bound applies all the same.
        if (max < 0 || n > static_cast<std::uint64_t>(max) ||
            (min > 0 && n < static_cast<std::uint64_t>(min)))
            return out_of_range();
        return static_cast<std::int64_t>(n);
    }
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (std::isfinite(d) && std::trunc(d) == d) {
            // 2^63 and beyond do not convert.
            constexpr double kLimit = 9223372036854775808.0;
            if (d < -kLimit || d >= kLimit)
                return out_of_range();
            const auto n = static_cast<std::int64_t>(d);
            if (n < min || n > max)
                return out_of_range();
            return n;
        }
    }
    fault(field, "WRONG_TYPE", fmt::format("{} tam sayı olmalıdır.", field));
    return std::nullopt;
}

std::int64_t BodyReader::integer(std::string_view field, std::int64_t min, std::int64_t max) {
    if (find(field, true) == nullptr)
        return 0;
    return optional_integer(field, min, max).value_or(0);
}

bool BodyReader::boolean(std::string_view field) {
    const Json* value = find(field, true);
    if (value == nullptr)
        return false;
    if (!value->is_boolean()) {
        fault(field, "WRONG_TYPE", fmt::format("{} doğru ya da yanlış olmalıdır.", field));
        return false;
    }
    return value->get<bool>();
}

}  // namespace brenvika::http
