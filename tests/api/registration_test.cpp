#include <gtest/gtest.h>

#include "auth/registration.hpp"

namespace brenvika::auth {
namespace {

using http::Json;

Json valid_form() {
    return Json{{"company_name", "  Altın Kuyumculuk Ltd. "},
                {"owner_name", " Ayşe Yılmaz "},
                {"username", "AyseY1"},
                {"email", " Ayse@Example.COM "},
                {"password", "Güçlü#Parola9"}};
}

TEST(Registration, ValidFormIsNormalised) {
    const auto form = parse_registration(valid_form());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->company_name, "Altın Kuyumculuk Ltd.");
    EXPECT_EQ(form->owner_name, "Ayşe Yılmaz");
    EXPECT_EQ(form->username, "aysey1");
    EXPECT_EQ(form->email, "ayse@example.com");
    EXPECT_EQ(form->password, "Güçlü#Parola9");
    EXPECT_EQ(form->base_currency, "TRY");
}

TEST(Registration, EachFaultHasItsCode) {
    struct Case {
        const char* what;
        Json patch;
        std::string code;
        std::string field;  // of the first detail, for VALIDATION_ERROR
    };
    const std::vector<Case> cases = {
        {"no company", {{"company_name", nullptr}}, "VALIDATION_ERROR", "company_name"},
        {"one-letter company", {{"company_name", " A "}}, "VALIDATION_ERROR", "company_name"},
        {"owner not text", {{"owner_name", 42}}, "VALIDATION_ERROR", "owner_name"},
        {"NUL in a name",
         {{"company_name", std::string("Altın\0Ltd", 10)}},
         "VALIDATION_ERROR",
         "company_name"},
        {"bad e-mail", {{"email", "a@b"}}, "VALIDATION_ERROR", "email"},
        {"two at signs", {{"email", "a@b@c.d"}}, "VALIDATION_ERROR", "email"},
        {"blank in e-mail", {{"email", "a b@c.d"}}, "VALIDATION_ERROR", "email"},
        {"short username", {{"username", "ab"}}, "INVALID_USERNAME", ""},
        {"dotted username", {{"username", "ali.veli"}}, "INVALID_USERNAME", ""},
        {"long username", {{"username", std::string(33, 'a')}}, "INVALID_USERNAME", ""},
        {"quote in username", {{"username", "x' OR '1'='1"}}, "INVALID_USERNAME", ""},
        {"currency", {{"base_currency", "XAU"}}, "UNSUPPORTED_BASE_CURRENCY", ""},
        {"weak password", {{"password", "password"}}, "PASSWORD_TOO_WEAK", ""},
    };
    for (const auto& c : cases) {
        Json body = valid_form();
        body.merge_patch(c.patch);
        if (c.patch.begin().value().is_null())
            body.erase(c.patch.begin().key());
        const auto form = parse_registration(body);
        ASSERT_FALSE(form) << c.what;
        EXPECT_EQ(form.error().code, c.code) << c.what;
        if (!c.field.empty()) {
            ASSERT_FALSE(form.error().details.empty()) << c.what;
            EXPECT_EQ(form.error().details.front().field, c.field) << c.what;
        }
    }
}

TEST(Registration, OtherCurrenciesOfTheListAreTaken) {
    for (const auto* code : {"USD", "EUR", "AZN", "KWD"}) {
        Json body = valid_form();
        body["base_currency"] = code;
        const auto form = parse_registration(body);
        ASSERT_TRUE(form) << code;
        EXPECT_EQ(form->base_currency, code);
    }
}

TEST(PasswordPolicy, AllFiveCriteria) {
    struct Case {
        const char* password;
        bool valid;
    };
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
