/*
 * Builds the family's errors from an HTTP status, a code and a Turkish message. Those that blame
 * one request field also push a detail that repeats the message and code beside the field's name.
 */
#include "transactions/errors.hpp"

namespace brenvika::transactions::errors {

using http::make_error;

// The route handlers also return this for a replace_transaction_id that is not in uuid form.
ApiError transaction_not_found() {
    return make_error(404, "TRANSACTION_NOT_FOUND", "İşlem bulunamadı.");
}
// A malformed account_id in a create or bulk request gets this answer too, before any lookup.
ApiError account_not_found() {
    return make_error(404, "ACCOUNT_NOT_FOUND", "Cari hesap bulunamadı.");
}
ApiError type_not_found() {
    return make_error(404, "TRANSACTION_TYPE_NOT_FOUND", "İşlem tipi bulunamadı.");
}
// A 400 for a code sent as a value, whereas type_not_found is the 404 for a type addressed by its
// id.
ApiError unknown_type(const std::string& field, const std::string& code) {
    auto e = make_error(400, "UNKNOWN_TRANSACTION_TYPE", "Bilinmeyen işlem tipi: " + code);
    e.details.push_back({e.message, field, "UNKNOWN_TRANSACTION_TYPE"});
    return e;
}
ApiError invalid_filter(const std::string& field, const std::string& message) {
    auto e = make_error(400, "INVALID_FILTER", message);
    e.details.push_back({message, field, "INVALID_FILTER"});
    return e;
}
ApiError invalid_transaction(const std::string& field, const std::string& message) {
    auto e = make_error(400, "INVALID_TRANSACTION", message);
    e.details.push_back({message, field, "INVALID_TRANSACTION"});
    return e;
}
ApiError already_deleted() {
    return make_error(409, "TRANSACTION_ALREADY_DELETED", "İşlem zaten silinmiş.");
}

ApiError type_not_allowed(const std::string& field, const std::string& code) {
    auto e = make_error(400, "TYPE_NOT_ALLOWED_FOR_ACCOUNT",
                        "Bu cari hesap tipi bu işlemi almaz: " + code);
    e.details.push_back({e.message, field, "TYPE_NOT_ALLOWED_FOR_ACCOUNT"});
    return e;
}
ApiError next_week_closed(const std::string& field) {
    auto e = make_error(400, "NEXT_WEEK_CLOSED", "Sonraki haftaya giriş yalnız Cumartesi açılır.");
    e.details.push_back({e.message, field, "NEXT_WEEK_CLOSED"});
    return e;
}

}  // namespace brenvika::transactions::errors
