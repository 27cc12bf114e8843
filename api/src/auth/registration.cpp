/*
 * Checks and normalises the company-registration form before an account is made from it.
 * check_registration takes the form by value, rewrites its fields into the form that is kept and
 * hands it back, or returns the error to show. The smaller predicates hold one rule each, share no
 * state and expect input that is already trimmed and lower-cased, since none of them does that
 * itself.
 */
#include "auth/registration.hpp"

#include <algorithm>
#include <array>

#include "auth/errors.hpp"
#include "text.hpp"

namespace brenvika::auth {

namespace {

constexpr std::array<std::string_view, 14> kBaseCurrencies = {"TRY", "USD", "EUR", "GBP", "CHF",
                                                              "AUD", "CAD", "JPY", "SAR", "KWD",
                                                              "DKK", "SEK", "NOK", "AZN"};

constexpr std::size_t kMaxNameLength = 200;
constexpr std::size_t kMaxEmailLength = 254;

// Counts UTF-8 code points (the names are Turkish text).
std::size_t code_points(std::string_view s) {
    // UTF-8 continuation bytes have the top bits 10, so every other byte starts a character. "Ş"
    // is 0xC5 0x9E: 0x9E & 0xC0 is 0x80 and is skipped, so it counts as one.
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool is_space_or_at(char c) {
    return c == '@' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

bool password_meets_policy(std::string_view p) {
    const auto any = [&](auto pred) { return std::any_of(p.begin(), p.end(), pred); };
    const bool upper = any([](char c) { return c >= 'A' && c <= 'Z'; });
    const bool lower = any([](char c) { return c >= 'a' && c <= 'z'; });
    const bool digit = any([](char c) { return c >= '0' && c <= '9'; });
    // The four ranges are printable ASCII without letters, digits and the space (32). Bytes of a
    // multi-byte letter fall outside all of them, so "ş" adds to the length but meets no character
    // class.
    const bool special = any([](char c) {
        return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
               (c >= 123 && c <= 126);
    });
    return code_points(p) >= 8 && upper && lower && digit && special;
}

bool is_valid_username(std::string_view u) {
    return u.size() >= 3 && u.size() <= 32 && text::is_ascii_alnum(u);
}

// One or more characters other than blanks and "@", "@", the same, ".", the same; the dot is
// searched from the right so that "a@b.c.d" passes.
bool is_valid_email(std::string_view e) {
    if (e.empty() || e.size() > kMaxEmailLength)
        return false;
    const auto at = e.find('@');
    // A second "@" is refused here, which is why the blank check below can let "@" through.
    if (at == 0 || at == std::string_view::npos || e.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    if (std::any_of(e.begin(), e.end(), [](char c) { return c != '@' && is_space_or_at(c); })) {
        return false;
    }
    const auto domain = e.substr(at + 1);
    const auto dot = domain.rfind('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

bool is_supported_base_currency(std::string_view code) {
    return std::find(kBaseCurrencies.begin(), kBaseCurrencies.end(), code) != kBaseCurrencies.end();
}

std::expected<RegistrationForm, http::ApiError> check_registration(RegistrationForm form) {
    // Name and address faults are gathered so that one answer reports them together; the checks
    // after this group stop at the first fault.
    std::vector<http::ErrorDetail> problems;
    form.company_name = std::string(text::trim(form.company_name));
    if (code_points(form.company_name) < 2 || code_points(form.company_name) > kMaxNameLength)
        problems.push_back({"Şirket adı 2 ile 200 karakter arasında olmalıdır.", "company_name"});
    form.owner_name = std::string(text::trim(form.owner_name));
    if (code_points(form.owner_name) < 2 || code_points(form.owner_name) > kMaxNameLength)
        problems.push_back({"Yönetici adı 2 ile 200 karakter arasında olmalıdır.", "owner_name"});
    form.email = text::to_lower(text::trim(form.email));
    if (!is_valid_email(form.email))
        problems.push_back({"Geçerli bir e-posta adresi girin.", "email"});
    if (!problems.empty())
        return std::unexpected(http::errors::validation(std::move(problems)));

    // Lower-cased but not trimmed: a blank around the username makes it invalid.
    form.username = text::to_lower(form.username);
    if (!is_valid_username(form.username))
        return std::unexpected(errors::invalid_username());

    form.base_currency = std::string(text::trim(form.base_currency.value_or("TRY")));
    if (!is_supported_base_currency(*form.base_currency))
        return std::unexpected(errors::unsupported_base_currency());

    // The password is checked and returned exactly as typed, blanks included.
    if (!password_meets_policy(form.password))
        return std::unexpected(errors::password_too_weak());
    return form;
}

}  // namespace brenvika::auth
