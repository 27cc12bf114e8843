/*
 * Builds the products family's error answers: 400 for a bad field, 404 for an unknown account or
 * rate, 409 for a duplicate rate.
 */
#include "products/errors.hpp"

namespace brenvika::products::errors {

using http::make_error;

ApiError invalid_field(const std::string& field, const std::string& message) {
    auto e = make_error(400, "VALIDATION_ERROR", message);
    // The same message serves the whole error and its field.
    e.details.push_back({message, field, "OUT_OF_RANGE"});
    return e;
}
ApiError account_not_found() {
    return make_error(404, "ACCOUNT_NOT_FOUND", "Cari hesap bulunamadı.");
}
ApiError rate_not_found() {
    return make_error(404, "LABOR_RATE_NOT_FOUND", "İşçilik tanımı bulunamadı.");
}
ApiError rate_exists() {
    return make_error(409, "LABOR_RATE_EXISTS", "Bu ürün ve milyem için tanım zaten var.");
}

}  // namespace brenvika::products::errors
