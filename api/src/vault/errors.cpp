/*
 * Builds the 400 errors for a bad year or trend period, adding a detail that names the rejected
 * field.
 */
#include "vault/errors.hpp"

namespace brenvika::vault::errors {

namespace {

http::ApiError with_field(int status, const char* code, const char* field, const char* message) {
    auto e = http::make_error(status, code, message);
    // Field and code are both C strings here, so swapping them would still compile.
    e.details.push_back({e.message, field, code});
    return e;
}

}  // namespace

http::ApiError invalid_year() {
    return with_field(400, "INVALID_YEAR", "year", "Yıl 1900 ile 9999 arasında bir sayı olmalı.");
}
http::ApiError invalid_period() {
    return with_field(400, "INVALID_PERIOD", "period", "Dönem week, month ya da year olmalı.");
}

}  // namespace brenvika::vault::errors
