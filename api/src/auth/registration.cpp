#include "auth/registration.hpp"

#include <algorithm>
#include <array>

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

std::expected<RegistrationForm, http::ApiError> parse_registration(const http::Json& body) {
    std::vector<http::ErrorDetail> problems;
    const auto string_field = [&](const char* key, bool required) -> std::optional<std::string> {
        const auto it = body.find(key);
        if (it == body.end() || it->is_null()) {
            if (required)
                problems.push_back({std::string(key) + " zorunludur.", key});
            return std::nullopt;
        }
        if (!it->is_string()) {
            problems.push_back({std::string(key) + " metin olmalıdır.", key});
            return std::nullopt;
        }
        auto value = it->get<std::string>();
        // The database takes no NUL in text, and the driver would cut the value there.
        if (value.find('\0') != std::string::npos) {
            problems.push_back({std::string(key) + " geçersiz karakter içeriyor.", key});
            return std::nullopt;
        }
        return value;
    };

    RegistrationForm form;
    const auto company = string_field("company_name", true);
    const auto owner = string_field("owner_name", true);
    const auto username = string_field("username", true);
    const auto email = string_field("email", true);
    const auto password = string_field("password", true);
    const auto currency = string_field("base_currency", false);

    if (company) {
        form.company_name = std::string(text::trim(*company));
        if (code_points(form.company_name) < 2 || code_points(form.company_name) > kMaxNameLength) {
            problems.push_back(
                {"Şirket adı 2 ile 200 karakter arasında olmalıdır.", "company_name"});
        }
    }
    if (owner) {
        form.owner_name = std::string(text::trim(*owner));
        if (code_points(form.owner_name) < 2 || code_points(form.owner_name) > kMaxNameLength) {
            problems.push_back(
                {"Yönetici adı 2 ile 200 karakter arasında olmalıdır.", "owner_name"});
        }
    }
    if (email) {
        form.email = text::to_lower(text::trim(*email));
        if (!is_valid_email(form.email)) {
            problems.push_back({"Geçerli bir e-posta adresi girin.", "email"});
        }
    }
    if (!problems.empty())
        return std::unexpected(http::errors::validation(std::move(problems)));

    form.username = text::to_lower(*username);
    if (!is_valid_username(form.username))
        return std::unexpected(http::errors::invalid_username());

    form.base_currency = currency ? std::string(text::trim(*currency)) : "TRY";
    if (!is_supported_base_currency(form.base_currency)) {
        return std::unexpected(http::errors::unsupported_base_currency());
    }

    form.password = *password;
    if (!password_meets_policy(form.password)) {
        return std::unexpected(http::errors::password_too_weak());
    }
    return form;
}

}  // namespace brenvika::auth
