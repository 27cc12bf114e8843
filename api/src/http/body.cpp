/*
 * Turns a request body into checked values and collects the faults found on the way.
 * parse_object() bounds the body's size in a cheap scan before parsing it; BodyReader then reads
 * field by field from the resulting object. A bad field adds a fault and yields an empty or
 * default value instead of stopping, so one answer can report all of them. Callers must therefore
 * look at the faults before using the values.
 */
#include "http/body.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace brenvika::http {

namespace {

// "1e-05" (how a client writes 0.00001) as "0.00001"; anything else as it came. An exponent too
// large to be a sum of money or grams is left as it is and refused below.
std::string without_exponent(const std::string& text) {
    const auto e = text.find_first_of("eE");
    if (e == std::string::npos || e == 0)
        return text;
    const std::string mantissa = text.substr(0, e);
    int exponent = 0;
    const std::string power = text.substr(e + 1);
    // from_chars accepts a minus sign but no plus, and fmt writes "1e+20".
    const char* begin = power.data() + (power.starts_with('+') ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, power.data() + power.size(), exponent);
    // The bound of 64 also limits how many zeros are added below.
    if (error != std::errc{} || end != power.data() + power.size() || exponent < -64 ||
        exponent > 64)
        return text;
    std::string digits;
    // Index in digits before which the decimal point stands; -1 until one is seen. The exponent
    // then just moves it.
    int point = -1;
    for (std::size_t i = 0; i < mantissa.size(); ++i) {
        const char c = mantissa[i];
        if (c == '.' && point < 0)
            point = static_cast<int>(digits.size());
        else if (c >= '0' && c <= '9')
            digits.push_back(c);
        else
            return text;  // a sign or anything else keeps its own fault
    }
    if (digits.empty())
        return text;
    if (point < 0)
        point = static_cast<int>(digits.size());
    point += exponent;
    // The point lies left of the digits: "1.5e-05" gives "15" with point 1 - 5 = -4, so five zeros
    // go in front, "0000015", and the result is "0.000015".
    if (point <= 0) {
        digits.insert(0, static_cast<std::size_t>(1 - point), '0');
        point = 1;
    }
    // The point lies at or beyond the end: "1.5e3" gives "15" with point 4, so two zeros are
    // added, "1500".
    if (point >= static_cast<int>(digits.size()))
        return digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
    std::string plain = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                        digits.substr(static_cast<std::size_t>(point));
    // At least one digit follows the point here, and the point itself stops the loop. "1.50e1"
    // becomes "15.0", then "15.", and the next step drops the point.
    while (plain.back() == '0')
        plain.pop_back();
    if (plain.back() == '.')
        plain.pop_back();
    return plain;
}

// What the parser would build from a body, bounded before it builds anything: no form of the
// service nests deeper than a few levels or holds more than some thousands of values, while a
// body of nothing but brackets costs hundreds of bytes per level and one of "0,0,0,…" about
// a hundred bytes per value.
constexpr std::size_t kMaxDepth = 32;
constexpr std::size_t kMaxValues = 100'000;

enum class Shape { fits, too_deep, too_many_values };

// Counts brackets and separators outside strings (a close upper bound of the values).
Shape shape_of(std::string_view bytes) {
    std::size_t depth = 0;
    // Starts at 1 because n commas separate n + 1 values: "[1,2,3]" has two commas and counts 3.
    std::size_t values = 1;
    bool in_string = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (in_string) {
            // A character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it are not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Level 32 still fits; the 33rd open bracket is refused.
            if (++depth > kMaxDepth)
                return Shape::too_deep;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Without the depth test a stray closing bracket would wrap the unsigned depth around.
            // Such a body passes here and is left for the parser to reject.
            --depth;
        } else if (c == ',' && ++values > kMaxValues) {
            return Shape::too_many_values;
        }
    }
    return Shape::fits;
}

}  // namespace

std::expected<Json, ApiError> parse_object(std::string_view bytes) {
    // A blank body counts as an empty object, so required fields are reported by name as missing.
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return Json::object();
    switch (shape_of(bytes)) {
        case Shape::too_deep:
            return std::unexpected(errors::invalid_json());
        case Shape::too_many_values:
            return std::unexpected(errors::payload_too_large());
        case Shape::fits:
            break;
    }
    Json parsed = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::unexpected(errors::invalid_json());
    return parsed;
}

void BodyReader::fault(std::string_view field, std::string code, std::string message) {
    faults_.push_back({std::move(message), std::string(field), std::move(code)});
}

// JSON null is treated like an absent field. The pointer leads into body_ and is valid while that
// stays unchanged.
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
    // JSON can carry this character as an escape, but a PostgreSQL text value cannot hold it.
    if (text.find('\0') != std::string::npos) {
        fault(field, "INVALID_CHARACTER", fmt::format("{} geçersiz karakter içeriyor.", field));
        return std::nullopt;
    }
    return text;
}

// Looks for the field first so that an absent one gives a single MISSING fault; a wrong type is
// reported by optional_text(). An empty string is accepted.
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
    // The JSON library counts unsigned numbers as integers too, hence the second test; this branch
    // is left with the signed ones.
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        const auto n = value->get<std::int64_t>();
        if (n < min || n > max)
            return out_of_range();
        return n;
    }
    if (value->is_number_unsigned()) {
        // A bound's sign is tested before its cast: -1 as uint64_t would be 18446744073709551615,
        // an upper limit that lets everything through.
        const auto n = value->get<std::uint64_t>();
        // Non-negative numbers arrive unsigned: the lower bound applies all the same.
        if (max < 0 || n > static_cast<std::uint64_t>(max) ||
            (min > 0 && n < static_cast<std::uint64_t>(min)))
            return out_of_range();
        return static_cast<std::int64_t>(n);
    }
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // A whole number written as a float is accepted, 5.0 as 5, while 5.5 falls through to
        // WRONG_TYPE.
        if (std::isfinite(d) && std::trunc(d) == d) {
            // 2^63 and beyond do not convert.
            constexpr double kLimit = 9223372036854775808.0;
            if (d < -kLimit || d >= kLimit)
                return out_of_range();
            // The limits above come first because converting a double outside the int64_t range is
            // undefined behaviour. -2^63 itself fits and is let through.
            const auto n = static_cast<std::int64_t>(d);
            if (n < min || n > max)
                return out_of_range();
            return n;
        }
    }
    fault(field, "WRONG_TYPE", fmt::format("{} tam sayı olmalıdır.", field));
    return std::nullopt;
}

// The 0 returned on a fault may lie outside min to max.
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

// An absent field gives nullopt, but one of the wrong type gives a fault and false, since
// boolean() answers for it.
std::optional<bool> BodyReader::optional_boolean(std::string_view field) {
    if (find(field, false) == nullptr)
        return std::nullopt;
    return boolean(field);
}

std::optional<std::string> BodyReader::optional_number(std::string_view field,
                                                       int max_integer_digits) {
    const Json* value = find(field, false);
    // Narrower than optional_decimal(), which also takes a number written as a string; an absent
    // field passes on and becomes nullopt there.
    if (value != nullptr && !value->is_number()) {
        fault(field, "WRONG_TYPE", fmt::format("{} sayı olmalıdır.", field));
        return std::nullopt;
    }
    return optional_decimal(field, max_integer_digits);
}

// Answers the number as plain decimal text, so a string such as "12.50" keeps its digits exactly
// and never passes through a double.
std::optional<std::string> BodyReader::optional_decimal(std::string_view field,
                                                        int max_integer_digits) {
    const Json* value = find(field, false);
    if (value == nullptr)
        return std::nullopt;
    std::string text;
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (!std::isfinite(d)) {
            fault(field, "WRONG_TYPE", fmt::format("{} sayı olmalıdır.", field));
            return std::nullopt;
        }
        // The shortest text that reads back as the same double, written out without exponent.
        text = without_exponent(fmt::format("{}", d));
    } else if (value->is_number()) {
        // Integers are written out exactly, without passing through a double. A negative one keeps
        // its minus sign and is refused below.
        text = value->dump();
    } else if (value->is_string()) {
        text = value->get<std::string>();
    } else {
        fault(field, "WRONG_TYPE", fmt::format("{} sayı olmalıdır.", field));
        return std::nullopt;
    }
    // Every character counts, leading and trailing zeros too: "007.50" has 3 digits and 2
    // decimals.
    std::size_t digits = 0;
    std::size_t decimals = 0;
    bool point = false;
    bool well_formed = !text.empty();
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            ++(point ? decimals : digits);
        } else {
            well_formed = false;
            break;
        }
    }
    // Digits are needed before the point, and after it if there is one: ".5" and "5." are both
    // refused.
    if (!well_formed || digits == 0 || (point && decimals == 0)) {
        // A minus sign, an exponent of a huge number, "NaN" or "abc".
        const bool negative = !text.empty() && text[0] == '-';
        // without_exponent() leaves exponents above 64 as they are, so 1e+80 still has its "e"
        // here and counts as out of range.
        const bool huge = text.find_first_of("eE") != std::string::npos;
        if (negative || huge) {
            fault(field, "OUT_OF_RANGE", fmt::format("{} 0 ya da pozitif olmalıdır.", field));
        } else {
            fault(field, "WRONG_TYPE", fmt::format("{} sayı olmalıdır.", field));
        }
        return std::nullopt;
    }
    // With max_integer_digits 10, "1234567890.123456" passes and one more digit on either side is
    // refused. 1e20 arrives here as 21 digits.
    if (digits > static_cast<std::size_t>(max_integer_digits) || decimals > 6) {
        fault(
            field, "OUT_OF_RANGE",
            fmt::format("{} en çok {} basamak ve 6 ondalık olabilir.", field, max_integer_digits));
        return std::nullopt;
    }
    return text;
}

// Takes over the faults of a nested object under its path: prefix "address" and field "city"
// become "address.city".
void BodyReader::adopt(std::string_view prefix, const std::vector<ErrorDetail>& inner) {
    for (const auto& f : inner)
        faults_.push_back({f.message, std::string(prefix) + "." + f.field, f.code});
}

}  // namespace brenvika::http
