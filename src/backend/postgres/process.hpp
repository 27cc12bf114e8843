#pragma once
// Runs a program to its end, or starts one beside this program: posix_spawn with an absolute path,
// standard input from /dev/null, output captured or discarded, the caller's environment plus a few
// variables.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vost::postgres {

struct Command {
    std::filesystem::path program;
    std::vector<std::string> args;
    // Set (or replaced) on top of the inherited environment.
    std::vector<std::pair<std::string, std::string>> env;
    bool capture_output = false;  // else standard output and error go to /dev/null
};

struct Finished {
    int wait_status = 0;
    std::string out;
    std::string err;

    bool success() const;
    // "1" for an exit code, "signal 9" for a program killed by a signal.
    std::string status_text() const;
};

struct RunError {
    enum class Stage { Launch, Wait } stage;
    std::string message;  // the system error text
};

std::expected<Finished, RunError> run(const Command& command);

// Starts a program that runs beside this one and returns its process id; the caller waits for
// it. Standard input comes from /dev/null; standard output goes to `out_fd` and standard error
// to `err_fd`, each to /dev/null when it is -1. `capture_output` is ignored.
// Error: the system error text.
std::expected<pid_t, std::string> spawn(const Command& command, int out_fd, int err_fd);

}  // namespace vost::postgres
