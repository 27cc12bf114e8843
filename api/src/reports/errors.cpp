/*
 * Builds the reports errors, each with an HTTP status, a fixed code and a Turkish text for the
 * user. Those about one input field go through with_field, which adds a detail entry; the others
 * carry only status, code and text.
 */
#include "reports/errors.hpp"

namespace brenvika::reports::errors {

namespace {

http::ApiError with_field(int status, const char* code, const char* field, const char* message) {
    auto e = http::make_error(status, code, message);
    // The detail repeats the text and code of the error itself and adds the field they concern.
    e.details.push_back({e.message, field, code});
    return e;
}

}  // namespace

http::ApiError invalid_date(const char* field) {
    return with_field(400, "INVALID_DATE", field,
                      "Tarih YYYY-MM-DD biçiminde ya da saat dilimli bir zaman olmalı.");
}
http::ApiError invalid_account_id() {
    return with_field(400, "INVALID_ACCOUNT_ID", "account_id", "Geçerli bir cari hesap seçin.");
}
http::ApiError account_not_found() {
    return http::make_error(404, "ACCOUNT_NOT_FOUND", "Cari hesap bulunamadı.");
}
http::ApiError drive_not_connected() {
    return http::make_error(409, "DRIVE_NOT_CONNECTED", "Google Drive bağlantısı kurulmamış.");
}
http::ApiError drive_export_failed() {
    return http::make_error(502, "DRIVE_EXPORT_FAILED", "Rapor Google Drive'a aktarılamadı.");
}

}  // namespace brenvika::reports::errors
