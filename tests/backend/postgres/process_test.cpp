// Running a program to its end: what it gets and what comes back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include "backend/postgres/process.hpp"

namespace vost::postgres {
namespace {

TEST(Process, CapturesBothStreamsAndTheStatus) {
    // More than a pipe holds on both streams: neither may stall the other.
    auto run = postgres::run(
        {"/bin/sh",
         {"-c",
          "head -c 200000 /dev/zero | tr '\\0' o; head -c 200000 /dev/zero | tr '\\0' e >&2; "
          "read line; echo \"stdin=[$line] var=[$VOST_PROBE]\" >&2; exit 3"},
         {{"VOST_PROBE", "set"}},
         true});
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->success());
    EXPECT_EQ(run->status_text(), "3");
    EXPECT_EQ(run->out, std::string(200000, 'o'));
    EXPECT_EQ(run->err, std::string(200000, 'e') + "stdin=[] var=[set]\n");
}

TEST(Process, ReportsSignalsLaunchFailuresAndDiscardsOutput) {
    auto killed = postgres::run({"/bin/sh", {"-c", "kill -9 $$"}});
    ASSERT_TRUE(killed);
    EXPECT_EQ(killed->status_text(), "signal 9");

    auto quiet = postgres::run({"/bin/sh", {"-c", "echo hidden; echo hidden >&2"}});
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(quiet->success());
    EXPECT_EQ(quiet->out, "");
    EXPECT_EQ(quiet->err, "");

    auto missing = postgres::run({"/nonexistent/program", {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().stage, RunError::Stage::Launch);
    EXPECT_EQ(missing.error().message, "No such file or directory");
}

TEST(Process, TheChildGetsOnlyItsStandardStreams) {
    // A descriptor without close-on-exec, as a library might leave one.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto run = postgres::run({"/bin/sh", {"-c", "ls /proc/self/fd"}, {}, true});
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_TRUE(run);
    // 0, 1, 2 and the descriptor ls opens to read the directory.
    std::istringstream in(run->out);
    std::vector<int> open;
    for (int fd; in >> fd;)
        open.push_back(fd);
    EXPECT_EQ(open.size(), 4u) << run->out;
    EXPECT_EQ(std::vector<int>(open.begin(), open.begin() + 3), (std::vector<int>{0, 1, 2}))
        << run->out;
}

}  // namespace
}  // namespace vost::postgres
