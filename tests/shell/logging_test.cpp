// The local backend's log files: where they are, how the shell's lines look, that they append.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "shell/logging.hpp"
#include "support/files.hpp"
#include "support/recording_frontend.hpp"
#include "support/scoped_env.hpp"

namespace vost {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

using vost::testing::read_file;

// Whole seconds since the epoch, the unit of the stamp in a log line, so two readings can bracket
// the stamps written between them.
long long now_seconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

class LogFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string and
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "vost-logs-XXXXXX").string();
        home = ::mkdtemp(pattern.data());
        data_home.emplace("XDG_DATA_HOME", home.string());
    }
    void TearDown() override {
        // The override is dropped before the folder it points to is deleted.
        data_home.reset();
        fs::remove_all(home);
    }
    fs::path logs() const { return home / testing::test_app_config().identifier / "logs"; }

    fs::path home;
    // Optional because the value is known only once SetUp has made the folder, after the members
    // are built.
    std::optional<testing::ScopedEnv> data_home;
    // Built before SetUp sets XDG_DATA_HOME, so the expected paths hold only if the variable is
    // read when a path is asked for and not in create().
    platform::AppHandle app = platform::AppHandle::create(
        testing::test_app_config(), std::make_shared<testing::RecordingFrontend>());
};

TEST_F(LogFiles, TheLogsDirectoryIsMadeOnFirstUse) {
    auto dir = logging::log_dir(app);
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(*dir, logs());
    EXPECT_TRUE(fs::is_directory(logs()));
    EXPECT_EQ(*logging::api_log_path(app), logs() / "api.log");
    EXPECT_EQ(*logging::postgres_log_path(app), logs() / "postgres.log");
}

TEST_F(LogFiles, ALogsDirectoryThatCannotBeMadeIsReportedByEveryPath) {
    fs::create_directories(logs().parent_path());
    // A plain file with the directory's name makes creation fail whoever runs the test, which
    // permission bits would not do for root.
    std::ofstream(logs()) << "a file where the directory should be";
    std::string prefix = "cannot create logs dir " + logs().string() + ": ";
    EXPECT_THAT(logging::log_dir(app).error(), StartsWith(prefix));
    EXPECT_THAT(logging::api_log_path(app).error(), StartsWith(prefix));
    EXPECT_THAT(logging::postgres_log_path(app).error(), StartsWith(prefix));
    EXPECT_THAT(logging::open_api_log(app).error(), StartsWith(prefix));
}

TEST_F(LogFiles, ShellLinesCarryTheSecondAndTheTagAndLaterStartsAppend) {
    long long before = now_seconds();
    {
        auto log = logging::open_api_log(app);
        ASSERT_TRUE(log) << log.error();
        logging::write_event(*log, "=== Brenvika startup ===");
    }
    {
        // The first log is closed by the end of its block, so this is a second start on an
        // existing file; an open that truncates would lose the startup line.
        auto log = logging::open_api_log(app);
        ASSERT_TRUE(log);
        logging::write_event(*log, "two\nlines");
    }
    long long after = now_seconds();

    std::string text = read_file(logs() / "api.log");
    std::smatch m;
    // regex_match must cover the whole text, so extra output fails too. An event with a newline
    // inside gets one tag, and its second line stays bare.
    ASSERT_TRUE(std::regex_match(
        text, m,
        std::regex(
            R"(\[(\d+)\] \[vost-desktop\] === Brenvika startup ===\n\[(\d+)\] \[vost-desktop\] two\nlines\n)")))
        << text;
    // Groups 1 and 2 are the two stamps. The bounds are inclusive because the whole test can fall
    // within one second.
    for (int i : {1, 2}) {
        EXPECT_GE(std::stoll(m[i]), before);
        EXPECT_LE(std::stoll(m[i]), after);
    }
    EXPECT_EQ(logging::format_event(1700000000, "x"), "[1700000000] [vost-desktop] x\n");

    // Owner-only, whatever the file-creation mask.
    struct stat st {};
    ASSERT_EQ(::stat((logs() / "api.log").c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogFiles, AnApiLogThatCannotBeOpenedIsReported) {
    // A directory named api.log lets the logs folder be made and moves the failure to the open
    // itself.
    fs::create_directories(logs() / "api.log");
    auto log = logging::open_api_log(app);
    ASSERT_FALSE(log);
    EXPECT_EQ(log.error(),
              "cannot open api log " + (logs() / "api.log").string() + ": Is a directory");
    logging::append_to_file(logs() / "api.log", "ignored");  // failures are swallowed
    logging::append_to_file(logs() / "postgres.log", "kept\n");
    EXPECT_EQ(read_file(logs() / "postgres.log"), "kept\n");
}

}  // namespace
}  // namespace vost
