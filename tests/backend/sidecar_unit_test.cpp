// The API service supervisor without a database: who owns the port, what is signalled, the pid
// file, the environment, and every way a start is refused before the service runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/integrity/sidecar_integrity.hpp"
#include "backend/named_process.hpp"
#include "backend/postgres/process.hpp"
#include "backend/sidecar.hpp"
#include "support/files.hpp"
#include "support/net.hpp"
#include "support/recording_frontend.hpp"

namespace vost::sidecar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::NamedProcess;
using ::testing::StartsWith;
using namespace std::chrono_literals;

using vost::testing::read_file;

std::uint16_t free_port() {
    return static_cast<std::uint16_t>(testing::free_port());
}

class Scratch : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vost-sidecar-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir); }

    platform::AppHandle new_app() {
        return platform::AppHandle::create(testing::test_app_config(),
                                           std::make_shared<testing::RecordingFrontend>());
    }

    // Options for a start that must be refused before anything runs.
    Options options(std::uint16_t port) const {
        Options o;
        o.executable_dir = dir / "bin";
        o.pid_file = dir / "data" / std::string(kPidFileName);
        o.app_data_dir = dir / "data";
        o.port = port;
        o.term_grace = 300ms;
        o.kill_grace = 300ms;
        return o;
    }

    fs::path dir;
    InstanceSecrets secrets{std::string(64, 'a'), std::string(64, 'b')};
};

TEST(PidText, ParsesOnlyAPositive32BitNumber) {
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases = {
        {"123\n", 123},     {"  +42 \t", 42}, {"4294967295", 4294967295u},
        {"4294967296", {}}, {"0", {}},        {"-1", {}},
        {"", {}},           {"abc", {}},      {"12 34", {}},
        {"++5", {}},        {"7x", {}},       {"00000000009", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse_pid(text), expected) << '"' << text << '"';
}

TEST_F(Scratch, PidFileIsWrittenWholeReadBackAndRemoved) {
    fs::path file = dir / "new" / "nested" / "api-sidecar.pid";
    ASSERT_TRUE(write_pid_file(file, 4321));
    EXPECT_EQ(read_file(file), "4321\n");
    EXPECT_EQ(read_pid_file(file), 4321u);
    ASSERT_TRUE(write_pid_file(file, 7));
    EXPECT_EQ(read_file(file), "7\n");

    remove_pid_file(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_pid_file(file), std::nullopt);
    remove_pid_file(file);  // nothing there: no error

    // A file where the directory should be.
    std::ofstream(dir / "blocker") << "x";
    EXPECT_FALSE(write_pid_file(dir / "blocker" / "api-sidecar.pid", 1));
}

TEST(CommandName, MatchesTheLastPathComponentIgnoringAsciiCase) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"brenvika-api\n", true},
        {"  BRENVIKA-API ", true},
        {"/opt/brenvika/bin/BRENVIKA-API", true},
        {"C:\\Program Files\\Brenvika\\brenvika-api", true},
        {"brenvika-api2", false},
        {"brenvika", false},
        {"/usr/bin/brenvika-api/", false},
        {"", false},
        {"/", false},
        {"brenvıka-api", false},  // dotless i is not folded
        {"postgres", false},
    };
    for (const auto& [reported, expected] : cases)
        EXPECT_EQ(command_name_matches(reported, kExecutableName), expected) << reported;
}

TEST(PortOwnerTest, IsDecidedByThePortAndTheRecordedProcessName) {
    const auto port = free_port();
    NamedProcess ours({.name = "brenvika-api"});
    NamedProcess other({.name = "not-the-api"});

    EXPECT_EQ(classify_port_owner(false, std::nullopt, kExecutableName), PortOwner::free());
    EXPECT_EQ(classify_port_owner(false, ours.pid(), kExecutableName), PortOwner::free());
    EXPECT_EQ(classify_port_owner(true, std::nullopt, kExecutableName), PortOwner::foreign());
    EXPECT_EQ(classify_port_owner(true, ours.pid(), kExecutableName),
              PortOwner::ours_stale(ours.pid()));
    EXPECT_EQ(classify_port_owner(true, other.pid(), kExecutableName), PortOwner::foreign());
    // A number that names no process.
    EXPECT_EQ(classify_port_owner(true, 4000000000u, kExecutableName), PortOwner::foreign());
    EXPECT_FALSE(is_api_port_open(port));
}

TEST(PortWait, ReportsTheReleaseOrTheDeadline) {
    const auto port = free_port();
    EXPECT_TRUE(wait_port_released(0ms, port));

    auto holder = std::make_unique<NamedProcess>(NamedProcess::Options{"holder", port});
    ASSERT_TRUE(is_api_port_open(port));
    EXPECT_FALSE(wait_port_released(300ms, port));

    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        holder.reset();
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(wait_port_released(5s, port));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    release.join();
}

TEST(StaleCopy, TermIsEnoughUnlessItIsIgnored) {
    struct Case {
        bool ignore_term;
        int ended_by;
    };
    for (auto c : {Case{false, SIGTERM}, Case{true, SIGKILL}}) {
        const auto port = free_port();
        NamedProcess stale({"brenvika-api", port, c.ignore_term});
        ASSERT_TRUE(is_api_port_open(port));
        EXPECT_TRUE(stop_stale_sidecar(static_cast<std::uint32_t>(stale.pid()), port, 500ms, 2s));
        EXPECT_EQ(stale.end_signal(), c.ended_by) << "ignore TERM: " << c.ignore_term;
        EXPECT_FALSE(is_api_port_open(port));
    }
}

TEST_F(Scratch, StopKillsTheChildRemovesThePidFileAndIsHarmlessTwice) {
    auto child = postgres::spawn({"/bin/sleep", {"60"}}, -1, -1);
    ASSERT_TRUE(child);
    fs::path pid_file = dir / "api-sidecar.pid";
    ASSERT_TRUE(write_pid_file(pid_file, static_cast<std::uint32_t>(*child)));

    {
        ApiProcess process(pid_file, *child);
        EXPECT_EQ(process.pid(), *child);
        process.stop();
        EXPECT_EQ(process.pid(), std::nullopt);
        // Reaped, not left a zombie.
        EXPECT_EQ(::kill(*child, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        EXPECT_FALSE(fs::exists(pid_file));

        // The number is free again; a pid file written since is not ours to remove.
        ASSERT_TRUE(write_pid_file(pid_file, 99));
        process.stop();
        EXPECT_TRUE(fs::exists(pid_file));
    }  // released after the stop: nothing more happens
    EXPECT_TRUE(fs::exists(pid_file));
}

TEST(Environment, HoldsExactlyTheListedVariablesInOrder) {
    using Env = std::vector<std::pair<std::string, std::string>>;
    const InstanceSecrets secrets{"jwt-secret-" + std::string(40, 'j'),
                                  "hmac-key-" + std::string(40, 'h')};
    const Env common = {
        {"API_PORT", "8894"},
        {"LAN_MODE", "true"},
        {"CORS_ORIGIN", "vost://localhost,http://vost.localhost,https://vost.localhost"},
        {"JWT_SECRET", secrets.jwt_secret},
        {"HMAC_KEY", secrets.hmac_key}};
    auto with = [&](Env tail) {
        Env all = common;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };

    Options full;
    full.app_data_dir = "/home/u/.local/share/app";
    full.postgres_bin_dir = "/opt/pg/bin";
    Options bare;
    Options colon = full;
    colon.postgres_bin_dir = "/opt/p:g/bin";

    struct Case {
        const char* name;
        const Options& options;
        std::optional<std::string> dsn;
        bool verbose;
        const char* path;
        Env expected;
    };
    const std::string dsn = "postgresql://vost:p%40ss@127.0.0.1:8893/vost?sslmode=disable";
    const std::vector<Case> cases = {
        {"everything", full, dsn, true, "/usr/bin:/bin",
         with({{"LOG_LEVEL", "debug"},
               {"GOOGLE_TOKEN_DIR", "/home/u/.local/share/app"},
               {"DATABASE_URL", dsn},
               {"PATH", "/opt/pg/bin:/usr/bin:/bin"}})},
        {"not verbose: no LOG_LEVEL at all", full, dsn, false, "/usr/bin",
         with({{"GOOGLE_TOKEN_DIR", "/home/u/.local/share/app"},
               {"DATABASE_URL", dsn},
               {"PATH", "/opt/pg/bin:/usr/bin"}})},
        {"no PATH of our own", full, std::nullopt, false, nullptr,
         with({{"GOOGLE_TOKEN_DIR", "/home/u/.local/share/app"}, {"PATH", "/opt/pg/bin"}})},
        {"a program directory that cannot join the list", colon, std::nullopt, false, "/usr/bin",
         with({{"GOOGLE_TOKEN_DIR", "/home/u/.local/share/app"}})},
        {"nothing resolved", bare, std::nullopt, false, "/usr/bin", common},
    };
    for (const auto& c : cases)
        EXPECT_THAT(service_environment(c.options, c.dsn, secrets, c.verbose, c.path),
                    ElementsAreArray(c.expected))
            << c.name;
}

TEST_F(Scratch, APortHeldByAnotherProgramIsNeverTouched) {
    const auto port = free_port();
    NamedProcess squatter({"squatter", port});
    NamedProcess namesake({"sleepy"});
    const std::string refusal = fmt::format(
        "Port {} is already in use by a program Brenvika did not start, so the API service "
        "cannot be started safely. Close that program or restart the computer, then open "
        "Brenvika again.",
        port);
    auto opts = options(port);
    fs::create_directories(opts.pid_file->parent_path());

    struct Case {
        const char* name;
        std::optional<std::string> pid_file_text;
    };
    for (const auto& c :
         {Case{"no pid file", std::nullopt}, Case{"zero", "0\n"}, Case{"junk", "brenvika-api\n"},
          Case{"another program", std::to_string(namesake.pid()) + "\n"},
          Case{"the squatter itself", std::to_string(squatter.pid()) + "\n"}}) {
        if (c.pid_file_text)
            std::ofstream(*opts.pid_file, std::ios::trunc) << *c.pid_file_text;
        else
            fs::remove(*opts.pid_file);
        auto app = new_app();
        auto started = start(app, opts, std::nullopt, secrets, std::nullopt, false);
        ASSERT_FALSE(started) << c.name;
        EXPECT_EQ(started.error(), refusal) << c.name;
        EXPECT_TRUE(squatter.alive()) << c.name;
        EXPECT_TRUE(namesake.alive()) << c.name;
        EXPECT_EQ(app.state<ApiProcess>(), nullptr);
    }
    EXPECT_TRUE(is_api_port_open(port));
}

TEST_F(Scratch, AStaleCopyThatKeepsThePortHeldFailsTheStartNamingIt) {
    // The recorded copy is ours, but what holds the port is not: it is signalled, the port
    // stays taken.
    const auto port = free_port();
    NamedProcess squatter({"squatter", port});
    NamedProcess stale({.name = "brenvika-api", .ignore_term = true});
    auto opts = options(port);
    ASSERT_TRUE(write_pid_file(*opts.pid_file, static_cast<std::uint32_t>(stale.pid())));

    auto app = new_app();
    ::testing::internal::CaptureStderr();
    auto started = start(app, opts, std::nullopt, secrets, std::nullopt, false);
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(),
              fmt::format("A previous Brenvika API process (pid {}) did not release port {}. "
                          "Restart the computer, then open Brenvika again.",
                          stale.pid(), port));
    EXPECT_THAT(err, HasSubstr(fmt::format("[vost] stopping stale sidecar (pid {}) on port {} "
                                           "before a verified start\n",
                                           stale.pid(), port)));
    EXPECT_EQ(stale.end_signal(), SIGKILL);
    EXPECT_TRUE(squatter.alive());
    EXPECT_TRUE(fs::exists(*opts.pid_file));
}

TEST_F(Scratch, TheExecutableMustExistAndMatchTheBuild) {
    const auto port = free_port();
    auto opts = options(port);
    fs::create_directories(dir / "bin");
    const fs::path exe = dir / "bin" / "brenvika-api";

    auto app = new_app();
    auto missing = start(app, opts, std::nullopt, secrets, std::nullopt, false);
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error(),
                StartsWith(fmt::format("API sidecar binary not found at {}.", exe.string())));

    opts.executable_dir = std::unexpected(std::string("no /proc"));
    auto unknown = start(app, opts, std::nullopt, secrets, std::nullopt, false);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "cannot determine executable path: no /proc");
    opts.executable_dir = dir / "bin";

    // A program that differs from the recorded one by its last byte.
    std::ofstream(exe) << "#!/bin/sh\nsleep 60\n";
    fs::permissions(exe, fs::perms::owner_all);
    auto digest = file_sha256_hex(exe);
    ASSERT_TRUE(digest);
    std::ofstream(exe, std::ios::app) << "#";
    opts.digest_list = *digest;
    auto altered = start(app, opts, std::nullopt, secrets, std::nullopt, false);
    ASSERT_FALSE(altered);
    EXPECT_EQ(altered.error(),
              fmt::format("API sidecar integrity check failed: {} does not match the build-time "
                          "hash. The installation is damaged or modified; reinstall Brenvika.",
                          exe.string()));

    // Nothing was started or recorded on the way.
    EXPECT_EQ(app.state<ApiProcess>(), nullptr);
    EXPECT_FALSE(fs::exists(*opts.pid_file));
}

}  // namespace
}  // namespace vost::sidecar
