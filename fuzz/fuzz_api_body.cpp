// Request bodies through the service's one typed reader, with a form that holds every kind of
// field (the sign-in's texts beside numbers and a flag): a body is refused with 400 and a
// detail per faulty field, or read into values that keep their promises (no NUL in a text,
// numbers within their bounds).

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "http/body.hpp"

using namespace brenvika::http;

namespace {

struct Form {
    std::string username;
    std::optional<std::string> base_currency;
    std::int64_t page;
    std::optional<std::int64_t> limit;
    bool remember;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto form = read_body(bytes, [](BodyReader& b) {
        return Form{b.text("username"), b.optional_text("base_currency"),
                    b.integer("page", -5, 1000),
                    b.optional_integer("limit", 0, std::numeric_limits<std::int64_t>::max()),
                    b.boolean("remember")};
    });
    if (!form) {
        const ApiError& error = form.error();
        if (error.status != 400 || error.code.empty())
            std::abort();
        (void)error_body(error).dump(-1, ' ', false, Json::error_handler_t::replace);
        return 0;
    }
    if (form->username.find('\0') != std::string::npos ||
        (form->base_currency && form->base_currency->find('\0') != std::string::npos))
        std::abort();
    if (form->page < -5 || form->page > 1000 || (form->limit && *form->limit < 0))
        std::abort();
    return 0;
}
