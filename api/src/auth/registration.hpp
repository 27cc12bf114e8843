#pragma once
// The company-registration form (setup and register) and the password policy.

#include <expected>
#include <string>
#include <string_view>

#include "http/reply.hpp"

namespace brenvika::auth {

struct RegistrationForm {
    std::string company_name;   // trimmed
    std::string owner_name;     // trimmed
    std::string username;       // lower-cased
    std::string email;          // trimmed, lower-cased
    std::string password;       // as sent
    std::string base_currency;  // "TRY" when not given
};

// Missing or malformed fields give VALIDATION_ERROR with one detail per field; then
// INVALID_USERNAME, UNSUPPORTED_BASE_CURRENCY and PASSWORD_TOO_WEAK, in that order.
std::expected<RegistrationForm, http::ApiError> parse_registration(const http::Json& body);

// At least 8 characters, an ASCII capital, an ASCII small letter, a digit and an ASCII
// punctuation character.
bool password_meets_policy(std::string_view password);

bool is_valid_username(std::string_view username);
bool is_valid_email(std::string_view email);
bool is_supported_base_currency(std::string_view code);

}  // namespace brenvika::auth
