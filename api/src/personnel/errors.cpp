/*
 * Builds the staff family's errors: two fixed 404s whose functions take no arguments, so routes
 * can pass them as pointers, and a validation error holding one fault.
 */
#include "personnel/errors.hpp"

#include <utility>

namespace brenvika::personnel::errors {

ApiError member_not_found() {
    return http::make_error(404, "PERSONNEL_NOT_FOUND", "Personel bulunamadı.");
}

ApiError entry_not_found() {
    return http::make_error(404, "PERSONNEL_ADVANCE_NOT_FOUND", "Avans ya da kesinti bulunamadı.");
}

ApiError invalid(std::string field, std::string code, std::string message) {
    return http::errors::validation({{std::move(message), std::move(field), std::move(code)}});
}

}  // namespace brenvika::personnel::errors
