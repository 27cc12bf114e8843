/*
 * Builds the family's two 400 answers, each carrying its code and message both at the top level
 * and in one detail entry that names the query parameter at fault.
 */
#include "dashboard/errors.hpp"

namespace brenvika::dashboard::errors {

namespace {

http::ApiError with_field(int status, const char* code, const char* field, const char* message) {
    auto e = http::make_error(status, code, message);
    // The message is copied from the error just made, so both places show the same text.
    e.details.push_back({e.message, field, code});
    return e;
}

}  // namespace

http::ApiError invalid_days() {
    return with_field(400, "INVALID_DAYS", "days", "Gün sayısı 1 ile 90 arasında olmalı.");
}
http::ApiError invalid_category() {
    return with_field(400, "INVALID_CATEGORY", "category",
                      "Kategori cari, workshop ya da expense olmalı.");
}

}  // namespace brenvika::dashboard::errors
