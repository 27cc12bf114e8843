/*
 * Checks the life of the small JSON record of an update attempt: it is written for a target
 * version, judged at a later start against the running version, and removed after success or on
 * request. The fixture moves the data folder into a temporary one and runs as 0.2.61, the version
 * that the records in the cases are judged by. Some tests call the functions directly, and one
 * goes through the command table to fix the JSON that the page receives. The last test needs no
 * files and checks the verdict alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "lib.hpp"
#include "shell/update/update_attempt.hpp"
#include "support.hpp"
#include "support/recording_frontend.hpp"

namespace {

namespace fs = std::filesystem;
namespace ua = vost::update_attempt;
using ::testing::StartsWith;
using vost::platform::AppHandle;
using vost::platform::Json;
using vost::testing::read_file;
using vost::testing::RecordingFrontend;
using vost::testing::TempDir;
using vost::testing::write_file;

class UpdateAttemptTest : public ::testing::Test {
  protected:
    TempDir home;
    std::shared_ptr<RecordingFrontend> frontend = std::make_shared<RecordingFrontend>();
    AppHandle app = AppHandle::create(vost::testing::test_app_config(), frontend);  // runs 0.2.61
    fs::path data_dir;
    fs::path marker;

    void SetUp() override {
        // app exists by now, so the tests count on the data folder being looked up at the time of
        // use. The variable holds for the whole process, and each test points it at its own
        // folder.
        setenv("XDG_DATA_HOME", home.path().c_str(), 1);
        data_dir = home.path() / app.config().identifier;
        marker = data_dir / "update-attempt.json";
    }

    // Invokes a command through the real table, as the page does.
    std::pair<bool, Json> invoke(const std::string& command) {
        // Shared with the responder, so the promise lives as long as the callback that answers it.
        // get() below blocks until the answer comes, from whichever thread; a second answer would
        // make set_value throw.
        auto promise = std::make_shared<std::promise<std::pair<bool, Json>>>();
        vost::platform::Invocation invocation{
            command, Json::object(), app, vost::platform::Responder([promise](bool ok, Json value) {
                promise->set_value({ok, std::move(value)});
            })};
        EXPECT_TRUE(vost::invoke_handler(invocation));
        return promise->get_future().get();
    }
};

TEST_F(UpdateAttemptTest, TheRecordIsIndentedSnakeCaseJsonInUtc) {
    ASSERT_TRUE(ua::record(app, "0.2.62"));
    std::string text = read_file(marker);
    std::smatch m;
    // regex_match needs the whole text to fit, so the key order, the two-space indent and the
    // absence of a final newline are all fixed here.
    ASSERT_TRUE(std::regex_match(
        text, m,
        std::regex(
            R"re(\{\n  "from_version": "0\.2\.61",\n  "target_version": "0\.2\.62",\n  "attempted_at": "(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)"\n\})re")))
        << text;
    // A second attempt replaces the first, and no temporary file stays behind.
    ASSERT_TRUE(ua::record(app, "0.2.63"));
    EXPECT_EQ(ua::parse(read_file(marker))->target_version, "0.2.63");
    EXPECT_EQ(std::distance(fs::directory_iterator(data_dir), fs::directory_iterator()), 1);
}

TEST_F(UpdateAttemptTest, TheNextStartTellsAFailedUpdateFromOneThatTook) {
    const std::string at = "2025-06-01T10:00:00.000Z";
    auto record = [&](const char* from, const char* target) {
        // The doubled braces are fmt's escape for a literal brace.
        return fmt::format(
            R"({{"from_version": "{}", "target_version": "{}", "attempted_at": "{}"}})", from,
            target, at);
    };
    struct Case {
        const char* what;
        std::optional<std::string> content;  // none: no record
        bool failed;                         // the answer is the failed attempt
        bool kept;                           // the record is still there afterwards
    };
    // With 0.2.61 running, a record from 0.2.61 to 0.2.62 is a failed attempt and stays on disk,
    // while one from 0.2.60 to 0.2.61 succeeded and is removed. A record that cannot be parsed
    // answers as no failure but is kept. attempted_at has to be a string, yet its content does not
    // matter: "x" is accepted.
    const std::vector<Case> cases = {
        {"no record", std::nullopt, false, false},
        {"still the version it updated from", record("0.2.61", "0.2.62"), true, true},
        {"the version it updated to", record("0.2.60", "0.2.61"), false, false},
        {"from, target and running all equal", record("0.2.61", "0.2.61"), false, false},
        {"neither version (installed by hand)", record("0.2.50", "0.2.55"), false, false},
        {"keys in another order and one extra",
         R"({"attempted_at": "x", "channel": "beta", "target_version": "0.2.62", "from_version": "0.2.61"})",
         true, true},
        {"not JSON", "{from_version: 0.2.61", false, true},
        {"attempted_at a number",
         R"({"from_version": "0.2.61", "target_version": "0.2.62", "attempted_at": 5})", false,
         true},
        {"a key missing", R"({"from_version": "0.2.61", "target_version": "0.2.62"})", false, true},
        {"an array", "[]", false, true},
    };
    for (const auto& c : cases) {
        // Drops the previous case's record. The case without a record therefore runs without a
        // data folder as well.
        fs::remove_all(data_dir);
        if (c.content)
            write_file(marker, *c.content);
        // Asked twice, as a page reload would: the same answer both times.
        for (int round = 0; round < 2; ++round) {
            auto answer = ua::get_failed_update_attempt(app);
            ASSERT_TRUE(answer) << c.what << ": " << answer.error();
            EXPECT_EQ(answer->has_value(), c.failed) << c.what << " round " << round;
        }
        EXPECT_EQ(fs::exists(marker), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(read_file(marker), *c.content) << c.what << ": left untouched";
        }
    }
}

TEST_F(UpdateAttemptTest, TheCommandsAnswerThePagesShapes) {
    write_file(
        marker,
        R"({"from_version": "0.2.61", "target_version": "0.2.62", "attempted_at": "2025-06-01T10:00:00Z"})");
    auto [ok, value] = invoke("get_failed_update_attempt");
    ASSERT_TRUE(ok) << value.dump();
    // from_version is left out, and attempted_at comes back as stored, here without milliseconds.
    // Comparing the dumped text fixes the key order too.
    EXPECT_EQ(value.dump(), R"({"target_version":"0.2.62","attempted_at":"2025-06-01T10:00:00Z"})");

    auto cleared = invoke("clear_failed_update_attempt");
    EXPECT_TRUE(cleared.first);
    EXPECT_EQ(cleared.second, nullptr);
    EXPECT_FALSE(fs::exists(marker));
    // Clearing what is not there succeeds too.
    EXPECT_TRUE(invoke("clear_failed_update_attempt").first);
    EXPECT_EQ(invoke("get_failed_update_attempt"), std::make_pair(true, Json(nullptr)));
}

TEST_F(UpdateAttemptTest, FileSystemFailuresAreReportedAsTexts) {
    // The data directory's place is taken by a file.
    write_file(data_dir, "not a folder");
    // The read and the removal report the same prefix as the write, so a missing data folder is
    // created, or tried, by all three.
    for (auto error : {ua::record(app, "0.2.62").error(),
                       ua::get_failed_update_attempt(app).error(), ua::clear_marker(app).error()})
        EXPECT_THAT(error, StartsWith("cannot create app_data_dir: "));
    fs::remove(data_dir);

    // The record's place is taken by a folder with something in it.
    write_file(marker / "inside", "x");
    // marker is now a folder. It has content because an empty folder could be deleted by a plain
    // remove, and the last check would then find no error.
    EXPECT_THAT(ua::record(app, "0.2.62").error(), StartsWith("cannot write marker: "));
    EXPECT_EQ(ua::get_failed_update_attempt(app).error(), "cannot read marker: Is a directory");
    EXPECT_THAT(ua::clear_marker(app).error(), StartsWith("cannot remove marker: "));
}

TEST(UpdateAttemptEvaluate, TargetWinsOverFrom) {
    using Kind = ua::AttemptOutcome::Kind;
    struct Case {
        ua::UpdateAttempt attempt;
        const char* running;
        Kind kind;
    };
    // Each attempt lists from, target and time. Versions are compared as text: "1.0" equals
    // neither "1" nor "2" and is stale. When from and target are both "1", running "1" counts as
    // success.
    const std::vector<Case> cases = {
        {{"1", "2", "t"}, "2", Kind::Succeeded}, {{"1", "2", "t"}, "1", Kind::Failed},
        {{"1", "1", "t"}, "1", Kind::Succeeded}, {{"1", "2", "t"}, "3", Kind::Stale},
        {{"1", "2", "t"}, "1.0", Kind::Stale},
    };
    for (const auto& c : cases) {
        auto outcome = ua::evaluate(c.attempt, c.running);
        EXPECT_EQ(outcome.kind, c.kind) << c.running;
        EXPECT_EQ(outcome.failed.has_value(), c.kind == Kind::Failed);
    }
}

}  // namespace
