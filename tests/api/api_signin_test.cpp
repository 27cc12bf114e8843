// The ways back into an account and Google sign-in, end to end: the real brenvika-api with its
// mail and Google stand-ins (a file of sent mail, a file of what Google would answer), a real
// PostgreSQL cluster and a real HTTP client.

#include <regex>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

// What reset sets unless a test passes another password. It has to meet the strength rule that
// turns "zayifsifre" away.
const std::string kNewPassword = "Yeni#Sifre2026";

// The service and the tests meet through two files in the backend's directory: the service adds
// sent mail to one, and the tests write Google's answers into the other. The helpers read codes
// and links out of the mail, and reset takes the token from a typed code, a mailed link or a
// recovery code alike.
class SignInFlows : public ApiFixture {
  protected:
    static void SetUpTestSuite() {
        start_backend({{"MAIL_PROVIDER", "record:{dir}/mail.jsonl"},
                       {"GOOGLE_PROVIDER", "standin:{dir}/google.json"},
                       {"PUBLIC_API_URL", std::nullopt}});
    }
    static void TearDownTestSuite() { stop_backend(); }

    void SetUp() override {
        ApiFixture::SetUp();
        // The backend outlives the single test, so both files are removed here. Old mail would
        // upset the counts and the positions the tests rely on. If a file does not exist yet,
        // remove merely returns an error, which is ignored.
        std::remove(mail_path().c_str());
        std::remove((backend_->pg->dir() + "/google.json").c_str());
    }

    static std::string mail_path() { return backend_->pg->dir() + "/mail.jsonl"; }

    // Every message the service would have sent, oldest first.
    static std::vector<json> mails() {
        // The file is read again on each call, so a test sees mail sent since its last look. One
        // line holds one message.
        std::vector<json> out;
        std::istringstream lines(read_file(mail_path()));
        for (std::string line; std::getline(lines, line);)
            out.push_back(json::parse(line));
        return out;
    }
    // The comparison is exact, so the address must be written as the service sends it, in small
    // letters.
    static std::vector<json> mails_to(const std::string& address) {
        std::vector<json> out;
        for (auto& m : mails()) {
            if (m["to"] == address)
                out.push_back(m);
        }
        return out;
    }
    // Returns the first group of the pattern, not the whole match, and an empty string when the
    // mail's text does not match. Patterns therefore need a group around the wanted part.
    static std::string find(const json& mail, const std::string& pattern) {
        std::smatch m;
        const std::string text = mail["text"];
        if (!std::regex_search(text, m, std::regex(pattern)))
            return {};
        return m[1];
    }
    static std::string code_of(const json& mail) { return find(mail, "kodunuz: ([0-9]{6})"); }
    // The token's alphabet is letters, digits, hyphen and underscore, so the match ends at the
    // first other character after the link.
    static std::string link_token_of(const json& mail) {
        return find(mail, "brenvika://reset-password\\?token=([A-Za-z0-9_-]+)");
    }

    static void google_knows(const json& plan) {
        // Opening the stream replaces any earlier plan, and the temporary is closed at the end of
        // the statement, so the file is complete before the next request.
        std::ofstream(backend_->pg->dir() + "/google.json") << plan.dump();
    }

    static Answer verify(const std::string& email, const std::string& code) {
        return post("/auth/reset-password/verify-code", {{"email", email}, {"code", code}});
    }
    static Answer reset(const std::string& token, const std::string& password = kNewPassword) {
        return post("/auth/reset-password", {{"token", token}, {"new_password", password}});
    }
    // The username field takes an email address as well, and several tests sign in both ways
    // through this helper.
    static int login_status(const std::string& name, const std::string& password) {
        return post("/auth/login", {{"username", name}, {"password", password}}).status;
    }
};

TEST_F(SignInFlows, ResetWithTheMailedCode) {
    const json owner = registered("ayse", "ayse@example.com");
    const std::string old_token = owner["token"];

    // The address is typed with spaces and capitals, yet it must find the user and send to the
    // address as registered.
    const auto asked = post("/auth/forgot-password", {{"email", " AYSE@example.com "}});
    ASSERT_EQ(asked.status, 200) << asked.body.dump();
    const auto sent = mails_to("ayse@example.com");
    ASSERT_EQ(sent.size(), 2u);  // the address confirmation of the registration, then the code
    const std::string code = code_of(sent[1]);
    ASSERT_EQ(code.size(), 6u) << sent[1].dump();
    // One mail offers both ways, the code to type and the link to open; the end of this test uses
    // the link.
    EXPECT_FALSE(link_token_of(sent[1]).empty());

    // The code is random and could be 000000, in which case another wrong one is picked.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    EXPECT_EQ(verify("ayse@example.com", wrong).code(), "RESET_CODE_INVALID");
    // A code of the wrong length is answered like any wrong code. With the one before, that makes
    // two failures at most, well below the five that would use the code up.
    EXPECT_EQ(verify("ayse@example.com", "12345").code(), "RESET_CODE_INVALID");
    const auto verified = verify("Ayse@Example.com ", " " + code + " ");
    ASSERT_EQ(verified.status, 200) << verified.body.dump();
    // The code only buys a token. The new password is then set with that token, and the code is
    // not sent again.
    const std::string token = verified.body["data"]["token"];
    // A code opens one reset only.
    EXPECT_EQ(verify("ayse@example.com", code).code(), "RESET_CODE_INVALID");

    // A weak password leaves the token usable.
    const auto weak = reset(token, "zayifsifre");
    EXPECT_EQ(weak.status, 400);
    EXPECT_EQ(weak.code(), "PASSWORD_TOO_WEAK");
    // Success here also proves that the refused attempt just before did not spend the token.
    ASSERT_EQ(reset(token).status, 200);

    EXPECT_EQ(login_status("ayse", kPassword), 401);
    EXPECT_EQ(login_status("ayse", kNewPassword), 200);
    // Sessions opened with the old password are over.
    EXPECT_EQ(get("/auth/me", bearer(old_token)).status, 401);

    // A token that has been used is told apart from an unknown one: 410 here, against 400 for a
    // token the service never issued.
    const auto again = reset(token, "Baska#Sifre77");
    EXPECT_EQ(again.status, 410);
    EXPECT_EQ(again.code(), "RESET_TOKEN_USED");
    // So is the link of the same mail: the password it was meant to replace is gone.
    EXPECT_EQ(reset(link_token_of(sent[1])).code(), "RESET_TOKEN_INVALID");

    // The log is read last, after the code, both tokens and the new password have all passed
    // through the service.
    const std::string log = read_file(backend_->options.log_path);
    for (const auto& secret : {code, token, link_token_of(sent[1]), kNewPassword})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(SignInFlows, ResetThroughTheMailedLink) {
    registered("ayse", "ayse@example.com");
    ASSERT_EQ(post("/auth/forgot-password", {{"email", "ayse@example.com"}}).status, 200);
    // The registration has already sent a confirmation to this address, so the reset mail is the
    // newest, not the first.
    const std::string link = link_token_of(mails_to("ayse@example.com").back());
    ASSERT_FALSE(link.empty());

    struct Case {
        const char* what;
        std::string token;
        int status;
        std::string code;
    };
    for (const auto& c : std::vector<Case>{
             {"empty", "", 400, "RESET_TOKEN_INVALID"},
             {"unknown", "bilinmeyen-bir-anahtar", 400, "RESET_TOKEN_INVALID"},
         }) {
        const auto a = reset(c.token);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(a.code(), c.code) << c.what;
    }
    // Both times are moved so that the creation stays before the expiry. The update has no
    // condition and touches every token in the table.
    sql("UPDATE password_reset_tokens SET expires_at = now() - interval '1 second', "
        "created_at = now() - interval '2 hours'");
    EXPECT_EQ(reset(link).code(), "RESET_TOKEN_EXPIRED");

    // An expired link does not stand in the way of a new request, and the newest mail carries the
    // link that works.
    ASSERT_EQ(post("/auth/forgot-password", {{"email", "ayse@example.com"}}).status, 200);
    ASSERT_EQ(reset(link_token_of(mails_to("ayse@example.com").back())).status, 200);
    EXPECT_EQ(login_status("ayse@example.com", kNewPassword), 200);
}

TEST_F(SignInFlows, KnownAndUnknownAddressesAnswerAlike) {
    registered("ayse", "ayse@example.com");
    const std::string known = "ayse@example.com", unknown = "kimse@example.com";

    const auto asked_known = post("/auth/forgot-password", {{"email", known}});
    const auto asked_unknown = post("/auth/forgot-password", {{"email", unknown}});
    EXPECT_EQ(asked_known.status, 200);
    // The bodies are compared whole, so neither a message nor an extra field may tell whether the
    // address is known.
    EXPECT_EQ(asked_known.body, asked_unknown.body);
    EXPECT_TRUE(mails_to(unknown).empty());
    const std::string code = code_of(mails_to(known).back());
    const std::string wrong = code == "000000" ? "111111" : "000000";

    // Four wrong guesses are wrong, the fifth spends the code; the right one no longer helps.
    for (int i = 1; i <= 5; ++i) {
        const auto a = verify(known, wrong);
        const auto b = verify(unknown, wrong);
        // Both addresses are guessed at in step. The unknown one has no code at all, yet it must
        // count its failures and change its answer on the fifth guess too, or the difference would
        // give it away.
        EXPECT_EQ(a.status, b.status) << i;
        EXPECT_EQ(a.body, b.body) << i;
        EXPECT_EQ(a.code(), i < 5 ? "RESET_CODE_INVALID" : "RESET_CODE_EXHAUSTED") << i;
    }
    EXPECT_EQ(verify(known, code).code(), "RESET_CODE_EXHAUSTED");

    // A fresh request starts a fresh code.
    ASSERT_EQ(post("/auth/forgot-password", {{"email", known}}).status, 200);
    EXPECT_EQ(verify(known, code_of(mails_to(known).back())).status, 200);
    // An address nobody asked for is simply a wrong code.
    EXPECT_EQ(verify("sessiz@example.com", "123456").code(), "RESET_CODE_INVALID");
}

TEST_F(SignInFlows, CodesExpireAndRequestsAreRationed) {
    registered("ayse", "ayse@example.com");
    ASSERT_EQ(post("/auth/forgot-password", {{"email", "ayse@example.com"}}).status, 200);
    const std::string code = code_of(mails_to("ayse@example.com").back());
    // An expired code is answered like a wrong one, unlike an expired link, which has an error
    // code of its own.
    sql("UPDATE password_reset_codes SET expires_at = now() - interval '1 second'");
    EXPECT_EQ(verify("ayse@example.com", code).code(), "RESET_CODE_INVALID");

    // Four more within the hour are sent, the rest are answered alike but not sent.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(post("/auth/forgot-password", {{"email", "ayse@example.com"}}).status, 200);
    // One confirmation from the registration, then five reset mails: the request at the top and
    // the first four of the seven in the loop. The last three got status 200 but no mail.
    EXPECT_EQ(mails_to("ayse@example.com").size(), 1u + 5u);

    // The uniform answer is for well-formed addresses; text that is no address is refused openly.
    const auto bad = post("/auth/forgot-password", {{"email", "adres-degil"}});
    EXPECT_EQ(bad.code(), "VALIDATION_ERROR");
}

TEST_F(SignInFlows, RecoveryCodesOpenOneResetEach) {
    const json owner = registered("ayse", "ayse@example.com");
    const auto auth = bearer(owner["token"]);
    // Codes can only be made by someone signed in, so a request without a token is turned away.
    EXPECT_EQ(post("/users/me/recovery-codes", json::object()).status, 401);
    // The expected value stands in parentheses because the macro would otherwise split it at the
    // commas inside the braces.
    EXPECT_EQ(get("/users/me/recovery-codes", auth).body["data"],
              (json{{"has_codes", false}, {"remaining", 0}}));

    const auto made = post("/users/me/recovery-codes", json::object(), auth);
    ASSERT_EQ(made.status, 200) << made.body.dump();
    const auto codes = made.body["data"]["codes"].get<std::vector<std::string>>();
    ASSERT_EQ(codes.size(), 10u);

    // Typed in small letters without the hyphen, by a name typed in capitals.
    std::string typed = codes[3];
    // This relies on the code having a hyphen; without one, find returns npos and erase throws.
    typed.erase(typed.find('-'), 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (auto& c : typed)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto redeemed =
        post("/auth/recovery-codes/redeem", {{"username", " AYSE"}, {"code", typed}});
    ASSERT_EQ(redeemed.status, 200) << redeemed.body.dump();
    // One of the ten is gone as soon as it is redeemed, before any new password is set. The old
    // session still works at this point because the reset comes after.
    EXPECT_EQ(get("/users/me/recovery-codes", auth).body["data"]["remaining"], 9);
    ASSERT_EQ(reset(redeemed.body["data"]["token"]).status, 200);
    EXPECT_EQ(login_status("ayse", kNewPassword), 200);

    const auto used =
        post("/auth/recovery-codes/redeem", {{"username", "ayse"}, {"code", codes[3]}});
    // This code is still unused, so the refusal is due to the unknown name alone. The equal bodies
    // keep a spent code and an unknown user from being told apart.
    const auto stranger =
        post("/auth/recovery-codes/redeem", {{"username", "kimse"}, {"code", codes[4]}});
    EXPECT_EQ(used.code(), "RECOVERY_CODE_INVALID");
    EXPECT_EQ(used.body, stranger.body);

    // New codes void the old ones.
    const std::string token =
        post("/auth/login", {{"username", "ayse"}, {"password", kNewPassword}})
            .body["data"]["token"];
    // The reset ended the earlier session, so a new sign-in supplies the token for this request.
    ASSERT_EQ(post("/users/me/recovery-codes", json::object(), bearer(token)).status, 200);
    // The code at index 5 was never redeemed, so only the new set can explain why it is refused.
    EXPECT_EQ(
        post("/auth/recovery-codes/redeem", {{"username", "ayse"}, {"code", codes[5]}}).code(),
        "RECOVERY_CODE_INVALID");
}

TEST_F(SignInFlows, RecoveryCodeGuessesArePaused) {
    registered("ayse", "ayse@example.com");
    // The fifth failure locks the name.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(
            post("/auth/recovery-codes/redeem", {{"username", "ayse"}, {"code", "AAAAA-AAAAA"}})
                .code(),
            "RECOVERY_CODE_INVALID");
    }
    // The fifth failure sets the lock but is itself still answered as a wrong code. The 429 first
    // shows on the sixth attempt.
    EXPECT_EQ(
        post("/auth/recovery-codes/redeem", {{"username", "ayse"}, {"code", "AAAAA-AAAAA"}}).status,
        400);
    const auto paused =
        post("/auth/recovery-codes/redeem", {{"username", "ayse"}, {"code", "AAAAA-AAAAA"}});
    EXPECT_EQ(paused.status, 429);
    EXPECT_EQ(paused.code(), "TOO_MANY_ATTEMPTS");
    // Signing in is counted apart.
    EXPECT_EQ(login_status("ayse", kPassword), 200);
}

TEST_F(SignInFlows, AResetLiftsTheSignInLock) {
    registered("ayse", "ayse@example.com");
    for (int i = 0; i < 5; ++i)
        login_status("ayse", "Yanlis#Sifre1");
    // While the lock holds, even the right password is refused, and with 429 rather than 401.
    EXPECT_EQ(login_status("ayse", kPassword), 429);
    EXPECT_EQ(login_status("ayse@example.com", kPassword), 429);  // the same account
    ASSERT_EQ(post("/auth/forgot-password", {{"email", "ayse@example.com"}}).status, 200);
    // The reset itself must work during the lock, since it is the way out of it.
    ASSERT_EQ(reset(link_token_of(mails_to("ayse@example.com").back())).status, 200);
    EXPECT_EQ(login_status("ayse", kNewPassword), 200);
    // Both names are tried because the lock above held for both.
    EXPECT_EQ(login_status("ayse@example.com", kNewPassword), 200);
}

TEST_F(SignInFlows, AvailabilityIsForSignedInUsers) {
    const json owner = registered("ayse", "ayse@example.com");
    const auto auth = bearer(owner["token"]);
    // Open to anyone, these two queries would reveal which names and addresses are registered.
    EXPECT_EQ(get("/users/username-available?username=ayse").status, 401);
    EXPECT_EQ(get("/users/email-available?email=ayse%40example.com").status, 401);

    struct Case {
        std::string query;
        bool available;
    };
    // Case and surrounding spaces do not make a taken name free. Names and addresses the service
    // would not accept, and a missing value, count as unavailable even though nobody holds them.
    for (const auto& c : std::vector<Case>{
             {"/users/username-available?username=AYSE", false},
             {"/users/username-available?username=mehmet", true},
             {"/users/username-available?username=me", false},
             {"/users/username-available?username=ali_veli", false},
             {"/users/username-available", false},
             {"/users/email-available?email=%20Ayse%40Example.com", false},
             {"/users/email-available?email=mehmet%40example.com", true},
             {"/users/email-available?email=mehmet", false},
         }) {
        const auto a = get(c.query, auth);
        // A value that is not acceptable is still an ordinary answer with status 200, not an
        // error.
        ASSERT_EQ(a.status, 200) << c.query;
        EXPECT_EQ(a.body["data"]["available"], c.available) << c.query;
    }
}

TEST_F(SignInFlows, AddressesAreConfirmedThroughTheMailedLink) {
    const json owner = registered("ayse", "ayse@example.com");
    const auto auth = bearer(owner["token"]);
    EXPECT_EQ(get("/auth/me", auth).body["data"]["email_verified"], false);

    const auto first = mails_to("ayse@example.com");
    ASSERT_EQ(first.size(), 1u);
    // The whole address is captured, not just its token, so the host and path are checked along
    // with it. The port is left open because it varies.
    const std::string link =
        find(first[0],
             "(http://127\\.0\\.0\\.1:[0-9]+/api/v1/auth/verify-email\\?token=[A-Za-z0-9_-]+)");
    ASSERT_FALSE(link.empty()) << first[0].dump();

    // Asking again sends to the address on record, whatever the request names.
    EXPECT_EQ(post("/auth/resend-verify", {{"email", "ayse@example.com"}}).status, 401);
    // The body names a stranger's address on purpose. The next checks show that nothing went there
    // and that the user got a second mail.
    const auto resent = post("/auth/resend-verify", {{"email", "yabanci@example.com"}}, auth);
    ASSERT_EQ(resent.status, 200) << resent.body.dump();
    EXPECT_EQ(resent.body["data"]["sent"], true);
    EXPECT_TRUE(mails_to("yabanci@example.com").empty());
    EXPECT_EQ(mails_to("ayse@example.com").size(), 2u);

    // The client wants a path, so scheme and host are cut off. No session is sent: the token in
    // the link is enough. This is the link of the first mail, so asking for another did not void
    // it.
    const auto opened = call("GET", link.substr(link.find("/api/v1")));
    ASSERT_EQ(opened.status, 200) << opened.body.dump();
    EXPECT_EQ(get("/auth/me", auth).body["data"]["email_verified"], true);
    // A link that has done its work is answered like one that never existed.
    EXPECT_EQ(call("GET", link.substr(link.find("/api/v1"))).code(), "VERIFICATION_LINK_INVALID");
    EXPECT_EQ(call("GET", "/api/v1/auth/verify-email?token=yok").code(),
              "VERIFICATION_LINK_INVALID");

    // Once the address is confirmed, the request succeeds but reports that nothing was sent, and
    // the mail count stays at two.
    const auto verified = post("/auth/resend-verify", json::object(), auth);
    EXPECT_EQ(verified.body["data"]["sent"], false);
    EXPECT_EQ(mails_to("ayse@example.com").size(), 2u);
}

TEST_F(SignInFlows, GoogleDesktopExchangeAndSignIn) {
    // Sixty-four characters lie within the 43 to 128 that PKCE allows for a verifier, so this
    // value passes the length check that "kisa" fails.
    const std::string verifier(64, 'e');
    const std::string redirect = "http://127.0.0.1:43123/oauth2callback";
    // The plan has two parts: codes lists what may be exchanged, with the verifier and redirect
    // that must match, and id_tokens holds the claims behind each token. The second identity has
    // an unconfirmed address and no code.
    google_knows({{"codes",
                   {{{"code", "4/kod"},
                     {"code_verifier", verifier},
                     {"redirect_uri", redirect},
                     {"id_token", "kimlik-1"}}}},
                  {"id_tokens",
                   {{"kimlik-1",
                     {{"sub", "g-100"},
                      {"email", "Zeynep@Gmail.com"},
                      {"email_verified", true},
                      {"name", "Zeynep Kaya"}}},
                    {"dogrulanmamis",
                     {{"sub", "g-200"}, {"email", "x@gmail.com"}, {"email_verified", false}}}}}});

    struct Bad {
        json body;
        std::string code;
    };
    // The first three fail on their form: a foreign redirect, a short verifier and a missing code.
    // The last is well formed but carries another verifier, so it is refused as an invalid token
    // instead.
    for (const auto& b : std::vector<Bad>{
             {{{"code", "4/kod"},
               {"code_verifier", verifier},
               {"redirect_uri", "https://evil.example/cb"}},
              "VALIDATION_ERROR"},
             {{{"code", "4/kod"}, {"code_verifier", "kisa"}, {"redirect_uri", redirect}},
              "VALIDATION_ERROR"},
             {{{"code_verifier", verifier}, {"redirect_uri", redirect}}, "VALIDATION_ERROR"},
             {{{"code", "4/kod"},
               {"code_verifier", std::string(64, 'f')},
               {"redirect_uri", redirect}},
              "GOOGLE_INVALID_TOKEN"},
         }) {
        EXPECT_EQ(post("/auth/google-desktop-exchange", b.body).code(), b.code) << b.body.dump();
    }
    // The same code still works after the failed attempt with the wrong verifier. Success spends
    // it, and the repeat below is refused.
    const auto exchanged =
        post("/auth/google-desktop-exchange",
             {{"code", "4/kod"}, {"code_verifier", verifier}, {"redirect_uri", redirect}});
    ASSERT_EQ(exchanged.status, 200) << exchanged.body.dump();
    EXPECT_EQ(exchanged.body["data"], (json{{"id_token", "kimlik-1"}}));
    EXPECT_EQ(post("/auth/google-desktop-exchange",
                   {{"code", "4/kod"}, {"code_verifier", verifier}, {"redirect_uri", redirect}})
                  .code(),
              "GOOGLE_INVALID_TOKEN");

    // Signing in does not create a user by itself; a valid Google identity without an account is
    // told to register.
    EXPECT_EQ(post("/auth/google-login", {{"id_token", "kimlik-1"}}).code(),
              "GOOGLE_NOT_REGISTERED");
    EXPECT_EQ(post("/auth/google-login", {{"id_token", "sahte"}}).code(), "GOOGLE_INVALID_TOKEN");
    EXPECT_EQ(post("/auth/google-login", {{"id_token", "dogrulanmamis"}}).code(),
              "GOOGLE_EMAIL_NOT_VERIFIED");
    // Spaces are cut before the length is judged, which leaves one letter here, too few for a
    // company name. The attempt must leave nothing behind, since the same token registers
    // successfully next.
    EXPECT_EQ(
        post("/auth/google-register", {{"id_token", "kimlik-1"}, {"company_name", " Z "}}).code(),
        "VALIDATION_ERROR");

    const auto made = post("/auth/google-register",
                           {{"id_token", "kimlik-1"}, {"company_name", " Kaya Kuyumculuk "}});
    ASSERT_EQ(made.status, 201) << made.body.dump();
    EXPECT_EQ(made.body["data"]["role"], "OWNER");
    // The profile shows what was taken over from Google: the address in small letters and its
    // confirmation, without a mail of our own. The company name has lost its outer spaces.
    const auto me = get("/auth/me", bearer(made.body["data"]["token"])).body["data"];
    EXPECT_EQ(me["company_name"], "Kaya Kuyumculuk");
    EXPECT_EQ(me["username"], "zeynep");
    EXPECT_EQ(me["email"], "zeynep@gmail.com");
    EXPECT_EQ(me["email_verified"], true);
    EXPECT_EQ(me["google_linked"], true);
    EXPECT_EQ(me["has_password"], false);

    // The company name differs, so it is the Google identity that is already taken.
    const auto twice =
        post("/auth/google-register", {{"id_token", "kimlik-1"}, {"company_name", "İkinci"}});
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.code(), "GOOGLE_ALREADY_REGISTERED");
    const auto signed_in = post("/auth/google-login", {{"id_token", "kimlik-1"}});
    ASSERT_EQ(signed_in.status, 200);
    // The identity leads back to the user made by the registration, not to a second one.
    EXPECT_EQ(signed_in.body["data"]["user_id"], made.body["data"]["user_id"]);
    // No password to guess for a Google-only user.
    EXPECT_EQ(login_status("zeynep", ""), 401);
}

TEST_F(SignInFlows, GoogleLinksAnExistingUserOnlyThroughAConfirmedAddress) {
    // This user has a password and an address that is not confirmed yet, and no link to Google.
    const json owner = registered("ayse", "ayse@gmail.com");
    // No codes are needed in this plan, because the test starts from the id token and skips the
    // exchange.
    google_knows(
        {{"id_tokens",
          {{"ayse-google",
            {{"sub", "g-ayse"}, {"email", "ayse@gmail.com"}, {"email_verified", true}}}}}});
    // Google vouches for the address, but our own record does not. Until it is confirmed here,
    // nothing shows that the person who registered it owns it, so the accounts are not joined.
    const auto refused = post("/auth/google-login", {{"id_token", "ayse-google"}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.code(), "SOCIAL_LINK_EMAIL_UNVERIFIED");

    sql("UPDATE users SET email_verified = true");
    // The same token is accepted once the address is confirmed, so the refusal above left no
    // lasting mark.
    const auto linked = post("/auth/google-login", {{"id_token", "ayse-google"}});
    ASSERT_EQ(linked.status, 200) << linked.body.dump();
    // The sign-in joins the existing user and does not open a second account for the same address.
    EXPECT_EQ(linked.body["data"]["user_id"], owner["user_id"]);
    EXPECT_EQ(get("/auth/me", bearer(linked.body["data"]["token"])).body["data"]["google_linked"],
              true);
    // The password still works beside it.
    EXPECT_EQ(login_status("ayse", kPassword), 200);
}

}  // namespace
