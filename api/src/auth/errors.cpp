/*
 * Builds the error values of the sign-in family. Each function pairs an HTTP status with a stable
 * code for programs and a Turkish message for the user, and returns a new ApiError that callers
 * wrap in std::unexpected. The functions keep no state and do not log, so a caller that wants a
 * trace has to write it itself.
 */
#include "auth/errors.hpp"

#include <string>

namespace brenvika::auth::errors {

using http::make_error;

ApiError token_expired() {
    return make_error(401, "TOKEN_EXPIRED",
                      "Oturumunuzun süresi doldu. Lütfen yeniden giriş yapın.");
}

// Also the answer when a signed-in caller's user row can no longer be found, as in
// EmailVerification::resend.
ApiError token_invalid() {
    return make_error(401, "TOKEN_INVALID", "Oturum geçersiz. Lütfen yeniden giriş yapın.");
}

// Google sign-in returns this for an inactive account as well, so the client sees the same answer
// as for a wrong password.
ApiError invalid_credentials() {
    return make_error(401, "INVALID_CREDENTIALS", "Kullanıcı adı veya şifre hatalı.");
}

ApiError too_many_attempts(long retry_after_seconds) {
    auto e = make_error(429, "TOO_MANY_ATTEMPTS",
                        "Çok fazla hatalı deneme. Biraz bekleyip tekrar deneyin.");
    // Retry-After takes whole seconds in decimal, so a full 15-minute lock is sent as 900.
    e.headers.emplace_back("Retry-After", std::to_string(retry_after_seconds));
    return e;
}

ApiError username_taken() {
    return make_error(409, "USERNAME_TAKEN", "Bu kullanıcı adı zaten kullanımda.");
}

ApiError email_taken() {
    return make_error(409, "EMAIL_TAKEN", "Bu e-posta zaten kullanımda.");
}

ApiError invalid_username() {
    return make_error(400, "INVALID_USERNAME",
                      "Kullanıcı adı yalnızca harf ve rakam içermeli (3-32 karakter).");
}

ApiError unsupported_base_currency() {
    return make_error(400, "UNSUPPORTED_BASE_CURRENCY", "Bu para birimi desteklenmiyor.");
}

ApiError password_too_weak() {
    return make_error(400, "PASSWORD_TOO_WEAK", "Şifreniz güvenlik gereksinimlerini karşılamıyor.");
}

ApiError setup_already_completed() {
    return make_error(409, "SETUP_ALREADY_COMPLETED",
                      "Kurulum zaten tamamlanmış. Lütfen giriş yapın.");
}

ApiError reset_code_invalid() {
    return make_error(400, "RESET_CODE_INVALID", "Doğrulama kodu hatalı.");
}

ApiError reset_code_exhausted() {
    return make_error(429, "RESET_CODE_EXHAUSTED",
                      "Bu kod için deneme hakkınız doldu. Yeni bir kod isteyin.");
}

ApiError reset_token_invalid() {
    return make_error(400, "RESET_TOKEN_INVALID", "Şifre sıfırlama bağlantısı geçersiz.");
}

// Used and expired tokens answer 410, since the token did exist but is finished; one that is not
// recognised answers 400.
ApiError reset_token_used() {
    return make_error(410, "RESET_TOKEN_USED",
                      "Bu şifre sıfırlama bağlantısı daha önce kullanıldı.");
}

ApiError reset_token_expired() {
    return make_error(410, "RESET_TOKEN_EXPIRED", "Şifre sıfırlama bağlantısının süresi doldu.");
}

ApiError password_reset_unavailable() {
    return make_error(503, "PASSWORD_RESET_UNAVAILABLE", "Şifre sıfırlama şu anda kullanılamıyor.");
}

ApiError recovery_code_invalid() {
    return make_error(400, "RECOVERY_CODE_INVALID", "Kurtarma kodu geçersiz.");
}

// Returned before any token is stored, when no mailer is configured. mail_send_failed below is for
// a configured mailer whose send did not succeed.
ApiError mail_unavailable() {
    return make_error(503, "MAIL_UNAVAILABLE", "E-posta gönderimi bu sunucuda yapılandırılmamış.");
}

ApiError mail_send_failed() {
    return make_error(502, "MAIL_SEND_FAILED", "E-posta gönderilemedi.");
}

// Covers a blank token, an unknown one, one already used, and a link whose address the user has
// since replaced.
ApiError verification_link_invalid() {
    return make_error(400, "VERIFICATION_LINK_INVALID", "Doğrulama bağlantısı geçersiz.");
}

ApiError verification_link_expired() {
    return make_error(410, "VERIFICATION_LINK_EXPIRED", "Doğrulama bağlantısının süresi doldu.");
}

ApiError google_not_configured() {
    return make_error(503, "GOOGLE_NOT_CONFIGURED",
                      "Google ile giriş bu sunucuda yapılandırılmamış.");
}

ApiError google_invalid_token() {
    return make_error(401, "GOOGLE_INVALID_TOKEN",
                      "Google oturumu doğrulanamadı. Lütfen tekrar deneyin.");
}

ApiError google_unavailable() {
    return make_error(502, "GOOGLE_UNAVAILABLE", "Google'a şu anda ulaşılamıyor.");
}

ApiError google_email_not_verified() {
    return make_error(403, "GOOGLE_EMAIL_NOT_VERIFIED",
                      "Google hesabınızın e-posta adresi doğrulanmamış.");
}

ApiError google_not_registered() {
    return make_error(404, "GOOGLE_NOT_REGISTERED",
                      "Bu Google hesabıyla kayıtlı bir kullanıcı bulunamadı.");
}

// Has two uses: registration with a Google identity or address that is already taken, and login
// when the account at that address is linked to a different Google identity.
ApiError google_already_registered() {
    return make_error(409, "GOOGLE_ALREADY_REGISTERED",
                      "Bu Google hesabı zaten kayıtlı. Lütfen giriş yapın.");
}

ApiError social_link_email_unverified() {
    return make_error(409, "SOCIAL_LINK_EMAIL_UNVERIFIED",
                      "Hesap bağlamak için e-posta adresinizi önce doğrulayın.");
}

}  // namespace brenvika::auth::errors
