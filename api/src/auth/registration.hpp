#pragma once
// The company-registration form (setup and register) and the password policy.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "http/error.hpp"

namespace brenvika::auth {

struct RegistrationForm {
    std::string company_name;
    std::string owner_name;
    std::string username;
    std::string email;
    std::string password;
    std::optional<std::string> base_currency;
};

// The form as it is kept: names and address trimmed, username and address lower-cased, the base
// currency "TRY" when not given. Faults of the names and the address give VALIDATION_ERROR with
// one detail each; then INVALID_USERNAME, UNSUPPORTED_BASE_CURRENCY and PASSWORD_TOO_WEAK, in
// that order.
std::expected<RegistrationForm, http::ApiError> check_registration(RegistrationForm form);

// At least 8 characters, an ASCII capital, an ASCII small letter, a digit and an ASCII
// punctuation character.
bool password_meets_policy(std::string_view password);

bool is_valid_username(std::string_view username);
bool is_valid_email(std::string_view email);
bool is_supported_base_currency(std::string_view code);

}  // namespace brenvika::auth
