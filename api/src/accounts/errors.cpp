/*
 * Builds the refusals that the accounts routes and service hand back as the error side of a
 * result, each with an HTTP status, a code for the client and a Turkish message for the user.
 * Missing records answer 404, and requests that a rule blocks answer 409. Faults in a single field
 * go through the shared validation error instead, so they carry the field's name.
 */
#include "accounts/errors.hpp"

#include <utility>

namespace brenvika::accounts::errors {

ApiError account_not_found() {
    return http::make_error(404, "ACCOUNT_NOT_FOUND", "Cari hesap bulunamadı.");
}

ApiError note_not_found() {
    return http::make_error(404, "ACCOUNT_NOTE_NOT_FOUND", "Not bulunamadı.");
}

ApiError is_system() {
    return http::make_error(409, "ACCOUNT_IS_SYSTEM", "Sistem carisi değiştirilemez.");
}

ApiError has_balance() {
    return http::make_error(409, "ACCOUNT_HAS_BALANCE",
                            "Bakiyesi olan cari arşive alınamaz. Önce alacak ya da borcu kapatın.");
}

ApiError not_archived() {
    return http::make_error(409, "ACCOUNT_NOT_ARCHIVED", "Silmek için önce cariyi arşive alın.");
}

// The interface reads the count from the detail whose field is "count".
ApiError has_transactions(long long count) {
    auto e = http::make_error(409, "ACCOUNT_HAS_TRANSACTIONS",
                              "Bu carinin işlemleri var; silinemez, arşivde kalmalı.");
    // A detail takes message, field and code in that order, so the count travels as the message
    // text: 3 transactions give "3", "count" and an empty code.
    e.details.push_back({std::to_string(count), "count", ""});
    return e;
}

ApiError linked() {
    return http::make_error(409, "ACCOUNT_LINKED",
                            "Bu cari başka bir işletmeye bağlı; önce bağı kaldırın.");
}

ApiError partner_self_link() {
    return http::make_error(409, "PARTNER_SELF_LINK", "Kendi işletmenize bağlanamazsınız.");
}

ApiError partner_not_found() {
    return http::make_error(404, "PARTNER_NOT_FOUND", "Bağlanmak istenen işletme bulunamadı.");
}

ApiError partner_not_discoverable() {
    return http::make_error(409, "PARTNER_NOT_DISCOVERABLE",
                            "Bu işletme artık aramaya kapalı; bağlanılamıyor.");
}

ApiError partner_already_linked() {
    return http::make_error(409, "PARTNER_ALREADY_LINKED",
                            "Bu işletme başka bir cariye zaten bağlı.");
}

ApiError invalid(std::string field, std::string code, std::string message) {
    // A list of one fault; the arguments arrive as field, code, message, but the detail wants the
    // message first.
    return http::errors::validation({{std::move(message), std::move(field), std::move(code)}});
}

}  // namespace brenvika::accounts::errors
