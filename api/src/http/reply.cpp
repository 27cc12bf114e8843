/*
 * Builds the errors that services and dispatch answer with, and the JSON body they are sent as.
 * The named errors fix a status, a code and a Turkish sentence through make_error; those with more
 * to say then add headers or details. error_body writes code, message and details but neither
 * status nor headers, which its caller has to carry over to the reply.
 */
#include "http/reply.hpp"

#include <fmt/format.h>

namespace brenvika::http {

Json error_body(const ApiError& error) {
    // An explicit array, so that an error without details gives "details": [] and not null.
    Json details = Json::array();
    for (const auto& d : error.details) {
        Json item{{"message", d.message}};
        if (!d.field.empty())
            item["field"] = d.field;
        if (!d.code.empty())
            item["code"] = d.code;
        details.push_back(std::move(item));
    }
    return Json{
        {"error", {{"code", error.code}, {"message", error.message}, {"details", details}}}};
}

ApiError make_error(int status, std::string code, std::string message) {
    return ApiError{status, std::move(code), std::move(message), {}, {}};
}

namespace errors {

namespace {
ApiError make(int status, std::string code, std::string message) {
    return make_error(status, std::move(code), std::move(message));
}
}  // namespace

ApiError not_found() {
    return make(404, "NOT_FOUND", "İstenen adres bulunamadı.");
}

ApiError method_not_allowed(std::string allow) {
    auto e = make(405, "METHOD_NOT_ALLOWED", "Bu adres bu istek yöntemini desteklemiyor.");
    // render copies these headers into the reply, so Allow reaches the client; HTTP requires it on
    // a 405.
    e.headers.emplace_back("Allow", std::move(allow));
    return e;
}

// dispatch passes the route's label here, so a route shared by two operations shows both, as in
// "a/b".
ApiError not_implemented(std::string_view operation) {
    return make(501, "NOT_IMPLEMENTED",
                fmt::format("Bu işlem henüz desteklenmiyor ({}).", operation));
}

ApiError origin_not_allowed() {
    return make(403, "ORIGIN_NOT_ALLOWED", "Bu kaynaktan gelen isteklere izin verilmiyor.");
}

ApiError invalid_json() {
    return make(400, "INVALID_JSON", "İstek gövdesi geçerli bir JSON nesnesi değil.");
}

ApiError unsupported_media_type() {
    return make(415, "UNSUPPORTED_MEDIA_TYPE", "İstek gövdesi application/json olmalıdır.");
}

ApiError payload_too_large() {
    return make(413, "PAYLOAD_TOO_LARGE", "İstek gövdesi çok büyük.");
}

ApiError validation(std::vector<ErrorDetail> details) {
    auto e = make(400, "VALIDATION_ERROR", "Gönderilen bilgiler geçersiz.");
    e.details = std::move(details);
    return e;
}

// dispatch answers with this after an exception and logs the exception's text, which stays out of
// the answer.
ApiError internal() {
    return make(500, "INTERNAL_ERROR", "Beklenmeyen bir hata oluştu.");
}

ApiError database_unavailable() {
    return make(503, "DATABASE_UNAVAILABLE", "Veritabanına şu anda ulaşılamıyor.");
}

ApiError storage_full() {
    return make(507, "STORAGE_FULL",
                "Veritabanının diskinde yer kalmadı. Yer açıldıktan sonra tekrar deneyin.");
}

ApiError server_busy() {
    return make(503, "SERVER_BUSY", "Sunucu şu anda yoğun. Lütfen tekrar deneyin.");
}

ApiError unauthorized() {
    return make(401, "UNAUTHORIZED", "Bu işlem için oturum açmalısınız.");
}

ApiError forbidden() {
    return make(403, "FORBIDDEN", "Bu işlem için yetkiniz yok.");
}

// The status is the same 403 as forbidden(); only the code and message tell them apart.
ApiError read_only_scope() {
    return make(403, "READ_ONLY_SCOPE", "Alt şirket görüntüleme modunda kayıt değiştirilemez.");
}

ApiError from_http_status(int status) {
    switch (status) {
        case 404:
            return not_found();
        case 413:
            return payload_too_large();
        case 414:
            return make(414, "URI_TOO_LONG", "İstek adresi çok uzun.");
        case 431:
            return make(431, "HEADERS_TOO_LARGE", "İstek başlıkları çok uzun ya da çok fazla.");
        case 400:
            return make(400, "BAD_REQUEST", "İstek okunamadı.");
        default:
            // From 500 up the number is dropped, so 502 answers 500 INTERNAL_ERROR; other statuses
            // keep theirs, so 408 answers 408 BAD_REQUEST.
            if (status >= 500)
                return internal();
            return make(status, "BAD_REQUEST", "İstek okunamadı.");
    }
}

}  // namespace errors
}  // namespace brenvika::http
