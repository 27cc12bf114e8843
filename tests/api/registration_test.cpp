/*
 * Puts registration forms through check_registration and passwords through password_meets_policy,
 * with no server or database. The form tests start from valid_form, change at most one field and
 * look at either the normalised form or the error. As the other fields stay valid, the error can
 * be tied to the changed one.
 */
#include <gtest/gtest.h>

#include "auth/registration.hpp"

namespace brenvika::auth {
namespace {

// Passes every check, yet has outer blanks and mixed case for the normalising to remove. The last
// member, the base currency, is left unset.
RegistrationForm valid_form() {
    return RegistrationForm{"  Altın Kuyumculuk Ltd. ", " Ayşe Yılmaz ", "AyseY1",
                            " Ayse@Example.COM ",       "Güçlü#Parola9", std::nullopt};
}

TEST(Registration, ValidFormIsNormalised) {
    const auto form = check_registration(valid_form());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->company_name, "Altın Kuyumculuk Ltd.");
    EXPECT_EQ(form->owner_name, "Ayşe Yılmaz");
    EXPECT_EQ(form->username, "aysey1");
    EXPECT_EQ(form->email, "ayse@example.com");
    // The password must come back unchanged, since trimming or changing case would make it another
    // password.
    EXPECT_EQ(form->password, "Güçlü#Parola9");
    // An unset currency becomes TRY. An empty one is refused, as a case in the next test shows.
    EXPECT_EQ(form->base_currency, "TRY");
}

// Missing fields, wrong types and NUL are the body reader's (tests/api/api_body_test.cpp).
TEST(Registration, EachFaultHasItsCode) {
    using Patch = void (*)(RegistrationForm&);
    // The patches capture nothing, so the lambdas convert to the plain function pointer Patch.
    struct Case {
        const char* what;
        Patch patch;
        std::string code;
        std::string field;  // of the first detail, for VALIDATION_ERROR
    };
    // Lengths count after trimming: " A " is one letter and too short, and three blanks are an
    // empty owner. 201 and 33 characters are too long for a company and a username.
    const std::vector<Case> cases = {
        {"empty company", [](auto& f) { f.company_name = ""; }, "VALIDATION_ERROR", "company_name"},
        {"one-letter company", [](auto& f) { f.company_name = " A "; }, "VALIDATION_ERROR",
         "company_name"},
        {"long company", [](auto& f) { f.company_name = std::string(201, 'x'); },
         "VALIDATION_ERROR", "company_name"},
        {"blank owner", [](auto& f) { f.owner_name = "   "; }, "VALIDATION_ERROR", "owner_name"},
        {"bad e-mail", [](auto& f) { f.email = "a@b"; }, "VALIDATION_ERROR", "email"},
        {"two at signs", [](auto& f) { f.email = "a@b@c.d"; }, "VALIDATION_ERROR", "email"},
        {"blank in e-mail", [](auto& f) { f.email = "a b@c.d"; }, "VALIDATION_ERROR", "email"},
        {"short username", [](auto& f) { f.username = "ab"; }, "INVALID_USERNAME", ""},
        {"dotted username", [](auto& f) { f.username = "ali.veli"; }, "INVALID_USERNAME", ""},
        {"long username", [](auto& f) { f.username = std::string(33, 'a'); }, "INVALID_USERNAME",
         ""},
        {"quote in username", [](auto& f) { f.username = "x' OR '1'='1"; }, "INVALID_USERNAME", ""},
        {"currency", [](auto& f) { f.base_currency = "XAU"; }, "UNSUPPORTED_BASE_CURRENCY", ""},
        {"empty currency", [](auto& f) { f.base_currency = ""; }, "UNSUPPORTED_BASE_CURRENCY", ""},
        {"weak password", [](auto& f) { f.password = "password"; }, "PASSWORD_TOO_WEAK", ""},
    };
    for (const auto& c : cases) {
        // A new form for each case, so that one patch cannot leak into the next.
        RegistrationForm body = valid_form();
        c.patch(body);
        const auto form = check_registration(body);
        ASSERT_FALSE(form) << c.what;
        EXPECT_EQ(form.error().code, c.code) << c.what;
        if (!c.field.empty()) {
            // front() on an empty list is undefined, so the test stops here if there are no
            // details.
            ASSERT_FALSE(form.error().details.empty()) << c.what;
            EXPECT_EQ(form.error().details.front().field, c.field) << c.what;
        }
    }
}

TEST(Registration, OtherCurrenciesOfTheListAreTaken) {
    for (const auto* code : {"USD", "EUR", "AZN", "KWD"}) {
        RegistrationForm body = valid_form();
        body.base_currency = code;
        const auto form = check_registration(body);
        ASSERT_TRUE(form) << code;
        EXPECT_EQ(form->base_currency, code);
    }
}

TEST(PasswordPolicy, AllFiveCriteria) {
    struct Case {
        const char* password;
        bool valid;
    };
    // The refused passwords mostly miss one criterion each: "Abcde1!" has 7 characters, and the
    // next four lack an upper-case letter, a lower-case letter, a digit and punctuation in turn.
    // The Turkish letters do no harm in "Ab1~ÇĞİÖŞ", where A, b, 1 and ~ already supply the four
    // kinds.
    const std::vector<Case> cases = {
        {"Abcdef1!x", true},  {"Abcde1!", false},   {"abcdefg1!", false}, {"ABCDEFG1!", false},
        {"Abcdefgh!", false}, {"Abcdefgh1", false}, {"Ab1~ÇĞİÖŞ", true},  {"", false},
        {"Ab1 cdefg", false},  // a blank is not punctuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(password_meets_policy(c.password), c.valid) << c.password;
}

}  // namespace
}  // namespace brenvika::auth
