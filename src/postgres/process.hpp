#pragma once
// Runs a program to its end: posix_spawn with an absolute path, standard input from /dev/null,
// output captured or discarded, the caller's environment plus a few variables.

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

}  // namespace vost::postgres
