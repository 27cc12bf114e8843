// The company family and the user preferences against the real brenvika-api and PostgreSQL: the
// balance PIN as sequences of calls with the service's answers, its reset by mailed code and
// single-use ticket, the lock after five failures, branch scope and roles on the writes.

#include <regex>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

// One call and the answer it should get. The path leaves out the /api/v1 prefix, a null body sends
// no body, and an empty code means that the status alone is checked.
struct Step {
    const char* what;
    const char* method;
    const char* path;
    json body;
    int status;
    std::string code;  // the error's code, or "valid"/"invalid" for a PIN check
};

// The service records its mail in a file instead of sending it, which lets the tests read the
// reset codes a user would receive.
class Company : public ApiFixture {
  protected:
    // The file name must agree with mail_path(), from which last_code reads.
    static void SetUpTestSuite() { start_backend({{"MAIL_PROVIDER", "record:{dir}/mail.jsonl"}}); }
    static void TearDownTestSuite() { stop_backend(); }

    void SetUp() override {
        ApiFixture::SetUp();
        // Mail left by an earlier test is removed, or last_code could return a code that belongs
        // to a company from that test.
        std::remove(mail_path().c_str());
        const auto owner = registered("kasa", "kasa@example.com");
        company_id_ = owner["company_id"];
        owner_ = bearer(owner["token"]);
    }

    static std::string mail_path() { return backend_->pg->dir() + "/mail.jsonl"; }
    // Returns the newest code in the file, since each match overwrites the one before, or an empty
    // string if no mail has arrived. The text is kept in a local variable because the iterator
    // points into it.
    static std::string last_code() {
        const std::string text = read_file(mail_path());
        static const std::regex pattern("kodunuz: ([0-9]{6})");
        std::string code;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
             it != std::sregex_iterator(); ++it)
            code = (*it)[1];
        return code;
    }

    // A user of `role` in the company, signed in.
    httplib::Headers staff(const std::string& username, const std::string& role) {
        // Copies the owner's password hash, so the new user can sign in with kPassword without the
        // test having to compute a hash.
        sql("INSERT INTO users (company_id, username, name, role, password_hash, email_verified) "
            "SELECT company_id, '" +
            username + "', 'Personel', '" + role +
            "', password_hash, true "
            "FROM users WHERE company_id = '" +
            company_id_ + "' AND role = 'OWNER'");
        const auto a = post("/auth/login", {{"username", username}, {"password", kPassword}});
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return bearer(a.body["data"]["token"]);
    }

    // A null body becomes no body at all; dumping it would send the text "null" instead.
    Answer send(const std::string& method, const std::string& path, const json& body,
                httplib::Headers headers) {
        return call(method, "/api/v1" + path,
                    body.is_null() ? std::nullopt : std::optional(body.dump()), std::move(headers));
    }

    // Runs the steps in order against the state the earlier ones left. A failed step does not stop
    // the run, so one wrong answer may be followed by failures that stem from it.
    void run(const std::vector<Step>& steps, const httplib::Headers& who) {
        for (const auto& s : steps) {
            const auto a = send(s.method, s.path, s.body, who);
            EXPECT_EQ(a.status, s.status) << s.what << ": " << a.body.dump();
            // A PIN check answers 200 for a right and a wrong PIN alike, so the result has to be
            // read from the "valid" field rather than from an error code.
            if (s.code == "valid" || s.code == "invalid")
                EXPECT_EQ(a.body["data"]["valid"], s.code == "valid") << s.what;
            else if (!s.code.empty())
                EXPECT_EQ(a.code(), s.code) << s.what;
        }
    }

    std::string company_id_;
    httplib::Headers owner_;
};

const char* kVerify = "/company/balance-pin/verify";
const char* kSet = "/company/balance-pin";

// The steps form one history and their order matters. The failed check of the old PIN is wiped by
// the successful one after it: if it still counted, "wrong 4" would be the fifth failure and
// "wrong 5" would already be refused with 403. The fifth failure itself still answers 200, and the
// lock shows from the next call.
TEST_F(Company, PinIsSetChangedCheckedAndLockedAfterFiveFailures) {
    run(
        {
            {"no PIN yet", "POST", kVerify, {{"pin", "1234"}}, 400, "BALANCE_PIN_NOT_SET"},
            {"three digits", "PUT", kSet, {{"new_pin", "123"}}, 400, "VALIDATION_ERROR"},
            {"five digits", "PUT", kSet, {{"new_pin", "12345"}}, 400, "VALIDATION_ERROR"},
            {"a letter", "PUT", kSet, {{"new_pin", "12a4"}}, 400, "VALIDATION_ERROR"},
            {"a number, not text", "PUT", kSet, {{"new_pin", 1234}}, 400, "VALIDATION_ERROR"},
            {"first PIN", "PUT", kSet, {{"new_pin", "1234"}}, 200, ""},
            {"change without proof",
             "PUT",
             kSet,
             {{"new_pin", "5678"}},
             400,
             "CURRENT_PIN_REQUIRED"},
            {"forged ticket",
             "PUT",
             kSet,
             {{"new_pin", "5678"}, {"reset_ticket", "forged"}},
             400,
             "CURRENT_PIN_REQUIRED"},
            {"wrong current",
             "PUT",
             kSet,
             {{"new_pin", "5678"}, {"current_pin", "9999"}},
             400,
             "WRONG_CURRENT_PIN"},
            {"right current", "PUT", kSet, {{"new_pin", "5678"}, {"current_pin", "1234"}}, 200, ""},
            {"old PIN", "POST", kVerify, {{"pin", "1234"}}, 200, "invalid"},
            {"new PIN, count restarts", "POST", kVerify, {{"pin", "5678"}}, 200, "valid"},
            {"wrong 1", "POST", kVerify, {{"pin", "0000"}}, 200, "invalid"},
            {"wrong 2", "POST", kVerify, {{"pin", "0000"}}, 200, "invalid"},
            {"wrong 3", "POST", kVerify, {{"pin", "0000"}}, 200, "invalid"},
            {"wrong 4", "POST", kVerify, {{"pin", "0000"}}, 200, "invalid"},
            {"wrong 5", "POST", kVerify, {{"pin", "0000"}}, 200, "invalid"},
            {"locked, even the right one",
             "POST",
             kVerify,
             {{"pin", "5678"}},
             403,
             "BALANCE_PIN_LOCKED"},
            {"locked, change too",
             "PUT",
             kSet,
             {{"new_pin", "1111"}, {"current_pin", "5678"}},
             403,
             "BALANCE_PIN_LOCKED"},
        },
        owner_);
    // The lock does not change whether a PIN counts as set.
    EXPECT_EQ(get("/company", owner_).body["data"]["balance_pin_set"], true);
    // The lock ends with its time.
    sql("UPDATE companies SET balance_pin_locked_until = now() - interval '1 second'");
    // Moving the end of the lock into the past saves waiting for it. That 5678 is valid again also
    // shows that the change to 1111, refused during the lock, had no effect.
    run({{"after the lock", "POST", kVerify, {{"pin", "5678"}}, 200, "valid"}}, owner_);
}

// Follows the whole reset: request, mailed code, ticket, new PIN. The code is exchanged for a
// ticket, and the ticket takes the place of the current PIN.
TEST_F(Company, ForgottenPinIsResetWithTheMailedCodeAndASingleUseTicket) {
    // The five-digit code is turned down for its form, with a different error from the one that a
    // well-formed but wrong code gets further down.
    run({{"first PIN", "PUT", kSet, {{"new_pin", "1234"}}, 200, ""},
         {"request a code", "POST", "/company/balance-pin/reset/request", nullptr, 200, ""},
         {"five-digit code",
          "POST",
          "/company/balance-pin/reset/verify",
          {{"code", "12345"}},
          400,
          "VALIDATION_ERROR"}},
        owner_);
    // Read without waiting, so the mail has to be in the file by the time the request is answered.
    // The size check catches an empty result.
    const std::string code = last_code();
    ASSERT_EQ(code.size(), 6u);
    // Picks a code that is sure to differ from the mailed one, even if that happens to be 000000.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    run({{"wrong code",
          "POST",
          "/company/balance-pin/reset/verify",
          {{"code", wrong}},
          400,
          "PIN_RESET_CODE_INVALID"}},
        owner_);
    // Sent outside run because the ticket in the answer is needed for the next steps.
    const auto right = send("POST", "/company/balance-pin/reset/verify", {{"code", code}}, owner_);
    ASSERT_EQ(right.status, 200) << right.body.dump();
    const std::string ticket = right.body["data"]["reset_ticket"];
    // Code and ticket each work once. A used ticket gets the same answer as no proof at all, and
    // the last check shows that the refused 9876 did not replace 4321.
    run(
        {
            {"code used",
             "POST",
             "/company/balance-pin/reset/verify",
             {{"code", code}},
             400,
             "PIN_RESET_CODE_EXPIRED"},
            {"PIN with the ticket",
             "PUT",
             kSet,
             {{"new_pin", "4321"}, {"reset_ticket", ticket}},
             200,
             ""},
            {"ticket again",
             "PUT",
             kSet,
             {{"new_pin", "9876"}, {"reset_ticket", ticket}},
             400,
             "CURRENT_PIN_REQUIRED"},
            {"the new PIN holds", "POST", kVerify, {{"pin", "4321"}}, 200, "valid"},
        },
        owner_);
}

TEST_F(Company, ResetCodesAreLimitedInNumberAttemptsAndTime) {
    run({{"first PIN", "PUT", kSet, {{"new_pin", "1234"}}, 200, ""}}, owner_);
    const char* request = "/company/balance-pin/reset/request";
    const char* verify = "/company/balance-pin/reset/verify";
    run({{"code 1", "POST", request, nullptr, 200, ""}}, owner_);
    // Chosen against the first code, the one that the five wrong attempts are made on.
    const std::string wrong = last_code() == "000000" ? "111111" : "000000";
    // Four wrong attempts are INVALID and the fifth is EXHAUSTED, after which the right code is
    // refused as well. The list is built before its first step is sent, so last_code() here still
    // gives code 1 although code 2 is requested in the same run.
    run({{"wrong 1", "POST", verify, {{"code", wrong}}, 400, "PIN_RESET_CODE_INVALID"},
         {"wrong 2", "POST", verify, {{"code", wrong}}, 400, "PIN_RESET_CODE_INVALID"},
         {"wrong 3", "POST", verify, {{"code", wrong}}, 400, "PIN_RESET_CODE_INVALID"},
         {"wrong 4", "POST", verify, {{"code", wrong}}, 400, "PIN_RESET_CODE_INVALID"},
         {"wrong 5", "POST", verify, {{"code", wrong}}, 400, "PIN_RESET_CODE_EXHAUSTED"},
         {"then even the right one",
          "POST",
          verify,
          {{"code", last_code()}},
          400,
          "PIN_RESET_CODE_EXHAUSTED"},
         {"code 2", "POST", request, nullptr, 200, ""}},
        owner_);
    // Ages the unused codes instead of waiting for them to run out; code 2 is the one that the
    // next step tries.
    sql("UPDATE balance_pin_reset_codes SET expires_at = now() - interval '1 second' WHERE used_at "
        "IS NULL");
    // A separate run, so that last_code() is read after code 2 was mailed and before code 3 is.
    // The exhausted and the expired code both count towards the limit: with code 3 that makes
    // three, and the fourth request gets 429.
    run({{"expired", "POST", verify, {{"code", last_code()}}, 400, "PIN_RESET_CODE_EXPIRED"},
         {"code 3", "POST", request, nullptr, 200, ""},
         {"a fourth within the window", "POST", request, nullptr, 429, "PIN_RESET_RATE_LIMITED"}},
        owner_);
}

TEST_F(Company, BranchesAreReadOnlyAndOnlyOwnOnesMayBeViewed) {
    // The branch is tied to the owner's company by parent_company_id. The company registered after
    // it has no such tie and serves as the contrast.
    const std::string branch = sql("INSERT INTO companies (parent_company_id, name) VALUES ($1, "
                                   "'Şube Çarşı') RETURNING id",
                                   company_id_)[0][0]
                                   .as<std::string>();
    const std::string foreign = registered("baska", "baska@example.com")["company_id"];
    const auto branches = get("/sub-companies", owner_);
    ASSERT_EQ(branches.status, 200);
    // Compares the whole list, so neither the owner's own company nor the unrelated one may appear
    // in it, nor any field beyond id and name.
    EXPECT_EQ(branches.body["data"],
              json::parse(R"([{"id":")" + branch + R"(","name":"Şube Çarşı"}])"));

    // The token stays the same; the header alone moves the request to the branch.
    auto in_branch = owner_;
    in_branch.emplace("X-Active-Company", branch);
    EXPECT_EQ(get("/company", in_branch).body["data"]["name"], "Şube Çarşı");
    // The body would do for a first PIN, so the refusal comes from the branch scope. Preferences
    // belong to the user and not to the company, which is why they can still be written from here.
    run({{"write in the branch", "PUT", kSet, {{"new_pin", "1234"}}, 403, "READ_ONLY_SCOPE"},
         {"reset in the branch", "POST", "/company/balance-pin/reset/request", nullptr, 403,
          "READ_ONLY_SCOPE"},
         {"own preferences still", "PUT", "/user/preferences", {{"theme_mode", "dark"}}, 200, ""}},
        in_branch);

    auto elsewhere = owner_;
    elsewhere.emplace("X-Active-Company", foreign);
    // Outside the owner's own branches even reading is refused.
    EXPECT_EQ(get("/company", elsewhere).status, 403);
}

TEST_F(Company, ViewersAndCraftsmenChangeOnlyTheirOwnPreferences) {
    // The owner has to set the PIN, as the roles tested below may check it but not set it.
    run({{"first PIN", "PUT", kSet, {{"new_pin", "1234"}}, 200, ""}}, owner_);
    for (const auto& [username, role] : {std::pair{"izleyici", "VIEWER"}, {"usta", "CRAFTSMAN"}}) {
        // Both roles run the same steps, so a failure message needs the role to tell them apart.
        SCOPED_TRACE(role);
        // The current PIN given here is the right one, so the 403 is due to the role and not to
        // missing proof.
        run({{"check the PIN", "POST", kVerify, {{"pin", "1234"}}, 200, "valid"},
             {"set the PIN",
              "PUT",
              kSet,
              {{"new_pin", "4321"}, {"current_pin", "1234"}},
              403,
              "FORBIDDEN"},
             {"ask for a reset", "POST", "/company/balance-pin/reset/request", nullptr, 403,
              "FORBIDDEN"},
             {"own preferences", "PUT", "/user/preferences", {{"idle_lock_minutes", 5}}, 200, ""}},
            staff(username, role));
    }
}

// A write changes the keys it names and keeps the others: the second step sends the idle time
// alone and the theme stays dark. Zero is accepted, while -1, 100000, 1.5 and the text "10" are
// refused.
TEST_F(Company, PreferencesMergePerUser) {
    run({{"first",
          "PUT",
          "/user/preferences",
          {{"theme_mode", "dark"}, {"idle_lock_minutes", 10}},
          200,
          ""},
         {"second", "PUT", "/user/preferences", {{"idle_lock_minutes", 0}}, 200, ""},
         {"negative",
          "PUT",
          "/user/preferences",
          {{"idle_lock_minutes", -1}},
          400,
          "VALIDATION_ERROR"},
         {"huge",
          "PUT",
          "/user/preferences",
          {{"idle_lock_minutes", 100000}},
          400,
          "VALIDATION_ERROR"},
         {"fraction",
          "PUT",
          "/user/preferences",
          {{"idle_lock_minutes", 1.5}},
          400,
          "VALIDATION_ERROR"},
         {"text",
          "PUT",
          "/user/preferences",
          {{"idle_lock_minutes", "10"}},
          400,
          "VALIDATION_ERROR"},
         {"not an object", "PUT", "/user/preferences", json::array({1}), 400, "INVALID_JSON"}},
        owner_);
    // Comparing the whole object shows both that the theme survived and that none of the refused
    // values replaced the 0.
    EXPECT_EQ(get("/user/preferences", owner_).body["data"],
              json({{"theme_mode", "dark"}, {"idle_lock_minutes", 0}}));
    // A colleague in the same company starts with an empty object, so the owner's choices do not
    // spread to others.
    EXPECT_EQ(get("/user/preferences", staff("izleyici", "VIEWER")).body["data"], json::object());
}

// What the company's other sessions are told, as the service's channel carries it.
class Listener : public pqxx::notification_receiver {
  public:
    // The base class starts listening on the channel when it is constructed and keeps using the
    // connection, which therefore has to outlive this object.
    explicit Listener(pqxx::connection& conn)
        : pqxx::notification_receiver(conn, "brenvika_events") {}
    // Called by libpqxx while the test waits in await_notification, on the same thread, so
    // payloads needs no lock. The unnamed int is the process id of the sending backend.
    void operator()(const std::string& payload, int) override {
        payloads.push_back(json::parse(payload));
    }
    std::vector<json> payloads;
};

TEST_F(Company, PinAndPreferenceChangesTellTheOtherSessions) {
    // The listener must exist before the first change, because PostgreSQL does not deliver
    // notifications sent before the LISTEN. Being declared after the connection, it is also
    // destroyed before it.
    pqxx::connection conn(backend_->pg->dsn());
    Listener listener(conn);
    run({{"first PIN", "PUT", kSet, {{"new_pin", "1234"}}, 200, ""},
         {"wrong current",
          "PUT",
          kSet,
          {{"new_pin", "5678"}, {"current_pin", "9999"}},
          400,
          "WRONG_CURRENT_PIN"},
         {"change", "PUT", kSet, {{"new_pin", "5678"}, {"current_pin", "1234"}}, 200, ""},
         {"request a code", "POST", "/company/balance-pin/reset/request", nullptr, 200, ""}},
        owner_);
    // Exchanging the code for a ticket changes no PIN yet, so it must not add a message.
    const auto right =
        send("POST", "/company/balance-pin/reset/verify", {{"code", last_code()}}, owner_);
    ASSERT_EQ(right.status, 200) << right.body.dump();
    run({{"reset with the ticket",
          "PUT",
          kSet,
          {{"new_pin", "2468"}, {"reset_ticket", right.body["data"]["reset_ticket"]}},
          200,
          ""},
         {"a preference", "PUT", "/user/preferences", {{"theme_mode", "light"}}, 200, ""},
         {"the time zone", "PUT", "/user/preferences", {{"timezone", "Asia/Baku"}}, 200, ""},
         {"a refused preference",
          "PUT",
          "/user/preferences",
          {{"idle_lock_minutes", -1}},
          400,
          "VALIDATION_ERROR"}},
        owner_);
    // Set, changed and reset: each once; a refused change and the checked code tell nobody.
    const std::vector<json> expected = {json::array({"Company"}), json::array({"Company"}),
                                        json::array({"Company"}), json::array({"UserPreference"}),
                                        json::array({"UserPreference", "Report", "Vault"})};
    // Waits in steps of 100 ms until five messages have come, and gives up after five seconds so
    // that a lost one fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (listener.payloads.size() < expected.size() &&
           std::chrono::steady_clock::now() < deadline)
        conn.await_notification(0, 100'000);
    // Waits a further 200 ms for a message too many. A sixth would make the lists differ below.
    conn.await_notification(0, 200'000);
    std::vector<json> tags;
    for (const auto& p : listener.payloads) {
        EXPECT_EQ(p["kind"], "invalidate");
        EXPECT_EQ(p["company"], company_id_);
        tags.push_back(p["tags"]);
    }
    // The order counts, both of the messages and of the tags within one. The change of time zone
    // is the one that also names Report and Vault.
    EXPECT_EQ(tags, expected);
}

}  // namespace
