#include "http/reply.hpp"

#include <fmt/format.h>

namespace brenvika::http {

Json error_body(const ApiError& error) {
    Json details = Json::array();
    for (const auto& d : error.details) {
        Json item{{"message", d.message}};
        if (!d.field.empty())
            item["field"] = d.field;
        details.push_back(std::move(item));
    }
    return Json{
        {"error", {{"code", error.code}, {"message", error.message}, {"details", details}}}};
}

namespace errors {

namespace {
ApiError make(int status, std::string code, std::string message) {
    return ApiError{status, std::move(code), std::move(message), {}, {}};
}
}  // namespace

ApiError not_found() {
    return make(404, "NOT_FOUND", "İstenen adres bulunamadı.");
}

ApiError method_not_allowed(std::string allow) {
    auto e = make(405, "METHOD_NOT_ALLOWED", "Bu adres bu istek yöntemini desteklemiyor.");
    e.headers.emplace_back("Allow", std::move(allow));
    return e;
}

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

ApiError validation(std::vector<ErrorDetail> details) {
    auto e = make(400, "VALIDATION_ERROR", "Gönderilen bilgiler geçersiz.");
    e.details = std::move(details);
    return e;
}

ApiError internal() {
    return make(500, "INTERNAL_ERROR", "Beklenmeyen bir hata oluştu.");
}

ApiError database_unavailable() {
    return make(503, "DATABASE_UNAVAILABLE", "Veritabanına şu anda ulaşılamıyor.");
}

ApiError server_busy() {
    return make(503, "SERVER_BUSY", "Sunucu şu anda yoğun. Lütfen tekrar deneyin.");
}

ApiError unauthorized() {
    return make(401, "UNAUTHORIZED", "Bu işlem için oturum açmalısınız.");
}

ApiError token_expired() {
    return make(401, "TOKEN_EXPIRED", "Oturumunuzun süresi doldu. Lütfen yeniden giriş yapın.");
}

ApiError token_invalid() {
    return make(401, "TOKEN_INVALID", "Oturum geçersiz. Lütfen yeniden giriş yapın.");
}

ApiError invalid_credentials() {
    return make(401, "INVALID_CREDENTIALS", "Kullanıcı adı veya şifre hatalı.");
}

ApiError too_many_attempts(long retry_after_seconds) {
    auto e =
        make(429, "TOO_MANY_ATTEMPTS", "Çok fazla hatalı deneme. Biraz bekleyip tekrar deneyin.");
    e.headers.emplace_back("Retry-After", std::to_string(retry_after_seconds));
    return e;
}

ApiError username_taken() {
    return make(409, "USERNAME_TAKEN", "Bu kullanıcı adı zaten kullanımda.");
}

ApiError email_taken() {
    return make(409, "EMAIL_TAKEN", "Bu e-posta zaten kullanımda.");
}

ApiError invalid_username() {
    return make(400, "INVALID_USERNAME",
                "Kullanıcı adı yalnızca harf ve rakam içermeli (3-32 karakter).");
}

ApiError unsupported_base_currency() {
    return make(400, "UNSUPPORTED_BASE_CURRENCY", "Bu para birimi desteklenmiyor.");
}

ApiError password_too_weak() {
    return make(400, "PASSWORD_TOO_WEAK", "Şifreniz güvenlik gereksinimlerini karşılamıyor.");
}

ApiError setup_already_completed() {
    return make(409, "SETUP_ALREADY_COMPLETED", "Kurulum zaten tamamlanmış. Lütfen giriş yapın.");
}

ApiError reset_code_invalid() {
    return make(400, "RESET_CODE_INVALID", "Doğrulama kodu hatalı.");
}

ApiError reset_code_exhausted() {
    return make(429, "RESET_CODE_EXHAUSTED",
                "Bu kod için deneme hakkınız doldu. Yeni bir kod isteyin.");
}

ApiError reset_token_invalid() {
    return make(400, "RESET_TOKEN_INVALID", "Şifre sıfırlama bağlantısı geçersiz.");
}

ApiError reset_token_used() {
    return make(410, "RESET_TOKEN_USED", "Bu şifre sıfırlama bağlantısı daha önce kullanıldı.");
}

ApiError reset_token_expired() {
    return make(410, "RESET_TOKEN_EXPIRED", "Şifre sıfırlama bağlantısının süresi doldu.");
}

ApiError password_reset_unavailable() {
    return make(503, "PASSWORD_RESET_UNAVAILABLE", "Şifre sıfırlama şu anda kullanılamıyor.");
}

ApiError recovery_code_invalid() {
    return make(400, "RECOVERY_CODE_INVALID", "Kurtarma kodu geçersiz.");
}

ApiError mail_unavailable() {
    return make(503, "MAIL_UNAVAILABLE", "E-posta gönderimi bu sunucuda yapılandırılmamış.");
}

ApiError mail_send_failed() {
    return make(502, "MAIL_SEND_FAILED", "E-posta gönderilemedi.");
}

ApiError verification_link_invalid() {
    return make(400, "VERIFICATION_LINK_INVALID", "Doğrulama bağlantısı geçersiz.");
}

ApiError verification_link_expired() {
    return make(410, "VERIFICATION_LINK_EXPIRED", "Doğrulama bağlantısının süresi doldu.");
}

ApiError google_not_configured() {
    return make(503, "GOOGLE_NOT_CONFIGURED", "Google ile giriş bu sunucuda yapılandırılmamış.");
}

ApiError google_invalid_token() {
    return make(401, "GOOGLE_INVALID_TOKEN",
                "Google oturumu doğrulanamadı. Lütfen tekrar deneyin.");
}

ApiError google_unavailable() {
    return make(502, "GOOGLE_UNAVAILABLE", "Google'a şu anda ulaşılamıyor.");
}

ApiError google_email_not_verified() {
    return make(403, "GOOGLE_EMAIL_NOT_VERIFIED",
                "Google hesabınızın e-posta adresi doğrulanmamış.");
}

ApiError google_not_registered() {
    return make(404, "GOOGLE_NOT_REGISTERED",
                "Bu Google hesabıyla kayıtlı bir kullanıcı bulunamadı.");
}

ApiError google_already_registered() {
    return make(409, "GOOGLE_ALREADY_REGISTERED",
                "Bu Google hesabı zaten kayıtlı. Lütfen giriş yapın.");
}

ApiError social_link_email_unverified() {
    return make(409, "SOCIAL_LINK_EMAIL_UNVERIFIED",
                "Hesap bağlamak için e-posta adresinizi önce doğrulayın.");
}

ApiError from_http_status(int status) {
    switch (status) {
        case 404:
            return not_found();
        case 413:
            return make(413, "PAYLOAD_TOO_LARGE", "İstek gövdesi çok büyük.");
        case 414:
            return make(414, "URI_TOO_LONG", "İstek adresi çok uzun.");
        case 400:
            return make(400, "BAD_REQUEST", "İstek okunamadı.");
        default:
            if (status >= 500)
                return internal();
            return make(status, "BAD_REQUEST", "İstek okunamadı.");
    }
}

}  // namespace errors
}  // namespace brenvika::http
