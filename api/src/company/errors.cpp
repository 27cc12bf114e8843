/*
 * Builds the errors that CompanyService returns for the balance PIN, each with a fixed status, a
 * code and a Turkish message for the user.
 */
#include "company/errors.hpp"

namespace brenvika::company::errors {

using http::make_error;

ApiError pin_not_set() {
    return make_error(400, "BALANCE_PIN_NOT_SET", "Bakiye PIN'i belirlenmemiş.");
}
ApiError pin_locked() {
    return make_error(403, "BALANCE_PIN_LOCKED",
                      "Çok fazla yanlış PIN girildi. Bir süre sonra tekrar deneyin.");
}
ApiError wrong_current_pin() {
    return make_error(400, "WRONG_CURRENT_PIN", "Mevcut PIN yanlış.");
}
// Answers both a change without any proof and a reset ticket that is unknown, used or expired.
ApiError current_pin_required() {
    return make_error(400, "CURRENT_PIN_REQUIRED", "Mevcut PIN gerekli.");
}
ApiError reset_code_invalid() {
    return make_error(400, "PIN_RESET_CODE_INVALID", "Kod hatalı.");
}
// Also the answer to the very attempt that reaches the limit, not just to later ones.
ApiError reset_code_exhausted() {
    return make_error(400, "PIN_RESET_CODE_EXHAUSTED", "Bu kod artık geçersiz. Yeni kod isteyin.");
}
ApiError reset_code_expired() {
    return make_error(400, "PIN_RESET_CODE_EXPIRED", "Kodun süresi doldu. Yeni kod isteyin.");
}
ApiError reset_rate_limited() {
    return make_error(429, "PIN_RESET_RATE_LIMITED",
                      "Çok fazla kod istediniz. Lütfen biraz sonra tekrar deneyin.");
}
// Covers a mailer that is not configured, a user without an e-mail address and a mail that could
// not be sent.
ApiError reset_unavailable() {
    return make_error(503, "PIN_RESET_UNAVAILABLE", "PIN sıfırlama şu anda kullanılamıyor.");
}

}  // namespace brenvika::company::errors
