// The one-time secrets and the stand-in providers of the sign-in flows.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "auth/google_sign_in.hpp"
#include "auth/one_time.hpp"
#include "providers/google.hpp"
#include "providers/mail.hpp"

namespace brenvika {
namespace {

// mkdtemp replaces the X's in place, so it needs a writable array and not a string literal. The
// caller owns the new directory and removes it.
std::filesystem::path temp_dir() {
    char templ[] = "/tmp/vost-one-time-XXXXXX";
    return mkdtemp(templ);
}

TEST(OneTime, SecretsHaveTheirForm) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const auto token = auth::random_token();
        // regex_match must cover the whole string, so this checks the length as well as the
        // alphabet. 43 characters of 6 bits are enough for 256 bits, where 42 would hold 252.
        EXPECT_TRUE(std::regex_match(token, std::regex("[A-Za-z0-9_-]{43}"))) << token;
        const auto digits = auth::random_digits(6);
        // The digits come as text, so leading zeros count: 42 would have to appear as 000042.
        EXPECT_TRUE(std::regex_match(digits, std::regex("[0-9]{6}"))) << digits;
        const auto code = auth::random_recovery_code();
        // No look-alikes (0/O, 1/I/L) in a code meant to be copied by hand.
        EXPECT_TRUE(std::regex_match(code, std::regex("[2-9A-HJKMNP-Z]{5}-[2-9A-HJKMNP-Z]{5}")))
            << code;
        seen.insert(token);
    }
    // Only the tokens must be all different. Among 200 draws of six digits a repeat is quite
    // possible, about 2 in 100 runs.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(OneTime, RecoveryCodesCompareAsTypedByHand) {
    // Blanks and the dash are dropped and letters raised to upper case, so a code matches however
    // its two halves were separated.
    EXPECT_EQ(auth::normalise_recovery_code(" ab3cd-EF4gh "), "AB3CDEF4GH");
    EXPECT_EQ(auth::normalise_recovery_code("AB3CD EF4GH"), "AB3CDEF4GH");
}

TEST(OneTime, DigestsDependOnKeyPurposeAndValue) {
    const auth::CodeKey key("k1"), other("k2");
    // d is the reference: the checks below change the key, the purpose or the value one at a time,
    // and each change must give another digest.
    const auto d = key.digest("reset-code", "a@b.c\n123456");
    EXPECT_EQ(d.size(), 64u);
    EXPECT_EQ(d, key.digest("reset-code", "a@b.c\n123456"));
    EXPECT_NE(d, other.digest("reset-code", "a@b.c\n123456"));
    EXPECT_NE(d, key.digest("recovery-code", "a@b.c\n123456"));
    EXPECT_NE(d, key.digest("reset-code", "a@b.c\n123457"));
    // The purpose and the value are kept apart.
    EXPECT_NE(key.digest("ab", "c"), key.digest("a", "bc"));
    EXPECT_TRUE(auth::same_digest(d, key.digest("reset-code", "a@b.c\n123456")));
    // A digest cut to 63 characters is no match, though all of its characters agree.
    EXPECT_FALSE(auth::same_digest(d, d.substr(0, 63)));
    // The published SHA-256 test value for "abc", which ties the function to the standard and not
    // just to itself.
    EXPECT_EQ(auth::sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(OneTime, GoogleUserNamesAreFreeAndValid) {
    // These force the numbering: "ayse" and "ayse2" are taken, so the next is "ayse3". "b" is too
    // short alone and becomes "kullanicib", which is taken as well, so it gets a 2. "ç" leaves no
    // usable letter, so the bare "kullanici" is used. Sixty z's are cut to 28, which leaves room
    // for a number below the 33 characters that registration refuses.
    std::set<std::string> taken = {"ayse", "ayse2", "kullanicib"};
    const auto is_taken = [&](const std::string& n) { return taken.contains(n); };
    struct Case {
        std::string email, name;
    };
    for (const auto& c :
         std::vector<Case>{{"Ayse@x.com", "ayse3"},
                           {"ali.veli_99@x.com", "aliveli99"},
                           {"b@x.com", "kullanicib2"},
                           {"ç@x.com", "kullanici"},
                           {std::string(60, 'z') + "@x.com", std::string(28, 'z')}}) {
        EXPECT_EQ(auth::username_from_email(c.email, is_taken), c.name) << c.email;
    }
}

TEST(Providers, UnknownSettingsAreRefusedAndEmptyMeansNone) {
    EXPECT_FALSE(providers::make_mailer("smtp://mail.example.com"));
    EXPECT_FALSE(providers::make_mailer("record:"));
    EXPECT_FALSE(providers::make_google_identity("oauth"));
    auto mailer = providers::make_mailer("");
    ASSERT_TRUE(mailer);
    // An empty setting gives a working object and not an error, so a caller can ask configured()
    // or handle the failed send.
    EXPECT_FALSE((*mailer)->configured());
    EXPECT_FALSE((*mailer)->send({"a@b.c", "s", "t"}));
    auto google = providers::make_google_identity("");
    ASSERT_TRUE(google);
    EXPECT_EQ((*google)->exchange_code("c", "v", "r").error(),
              providers::GoogleFailure::not_configured);
    EXPECT_EQ((*google)->verify_id_token("t").error(), providers::GoogleFailure::not_configured);
}

TEST(Providers, TheRecordingMailerWritesWholeLinesFromManyThreads) {
    const auto dir = temp_dir();
    const auto path = (dir / "mail.jsonl").string();
    auto mailer = providers::make_mailer("record:" + path);
    ASSERT_TRUE(mailer);
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i) {
        // i is copied because the loop changes it while the threads run. The captured references
        // stay valid until the joins below.
        senders.emplace_back([&, i] {
            for (int j = 0; j < 25; ++j) {
                // The text holds a line break, which must be escaped to keep one message on one
                // line. The 3000 x's make the lines long, so that writes mixed between threads
                // would show. A failed ASSERT here leaves only this lambda, not the test.
                ASSERT_TRUE((*mailer)->send(
                    {"kisi" + std::to_string(i) + "@example.com", "Konu",
                     "Satır 1\nKod: " + std::to_string(j) + std::string(3000, 'x')}));
            }
        });
    }
    for (auto& t : senders)
        t.join();
    std::ifstream in(path);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        // parse throws on a torn or mixed line. Whole lines from 8 threads with 25 messages each
        // make the 200 expected below.
        const auto message = nlohmann::json::parse(line);
        EXPECT_EQ(message["subject"], "Konu");
        ++lines;
    }
    EXPECT_EQ(lines, 200);
    // The mask keeps the nine permission bits, which must be 0600: the messages can carry codes,
    // so no other user may read them.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::remove_all(dir);
}

TEST(Providers, TheGoogleStandInExchangesEachCodeOnceForItsVerifier) {
    const auto dir = temp_dir();
    const auto path = (dir / "google.json").string();
    auto google = providers::make_google_identity("standin:" + path);
    ASSERT_TRUE(google);
    const std::string verifier(64, 'a');
    EXPECT_EQ((*google)->exchange_code("c1", verifier, "http://127.0.0.1:5/cb").error(),
              providers::GoogleFailure::unavailable);  // no file yet

    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next call. "codes" is an array of entries, and "id_tokens" an object keyed by the token.
    std::ofstream(path) << nlohmann::json{{"codes",
                                           {{{"code", "c1"},
                                             {"code_verifier", verifier},
                                             {"redirect_uri", "http://127.0.0.1:5/cb"},
                                             {"id_token", "idt"}}}},
                                          {"id_tokens",
                                           {{"idt",
                                             {{"sub", "g-1"},
                                              {"email", " Ayse@Gmail.com"},
                                              {"email_verified", true},
                                              {"name", "Ayşe"}}}}}};
    // A wrong verifier, and then a wrong port in the redirect address, are refused without using
    // up the code: the third call still gets "idt". The fourth repeats it exactly and is refused,
    // because the code is now spent.
    EXPECT_EQ((*google)->exchange_code("c1", std::string(64, 'b'), "http://127.0.0.1:5/cb").error(),
              providers::GoogleFailure::rejected);
    EXPECT_EQ((*google)->exchange_code("c1", verifier, "http://127.0.0.1:6/cb").error(),
              providers::GoogleFailure::rejected);
    EXPECT_EQ((*google)->exchange_code("c1", verifier, "http://127.0.0.1:5/cb").value(), "idt");
    EXPECT_EQ((*google)->exchange_code("c1", verifier, "http://127.0.0.1:5/cb").error(),
              providers::GoogleFailure::rejected);

    const auto profile = (*google)->verify_id_token("idt");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->subject, "g-1");
    EXPECT_EQ(profile->email, "ayse@gmail.com");
    EXPECT_TRUE(profile->email_verified);
    EXPECT_EQ((*google)->verify_id_token("forged").error(), providers::GoogleFailure::rejected);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace brenvika
