/*
 * Starts programs by path with posix_spawn and tracks them by pid. ChildProcess is a move-only
 * owner for long-running children: a positive pid_ means a child not yet reaped, and both wait_for
 * and kill set it to -1 after reaping. run_capture instead blocks until the program's output ends
 * and returns that with the exit code. environment_with prepares the optional environment that
 * spawn takes.
 */
#pragma once
// Child processes for tests: spawn with posix_spawn (every descriptor of ours close-on-exec),
// kill and reap on destruction; run a program and capture its output.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace vost::testing {

// The current environment with `set` applied; a value of nullopt removes the variable.
inline std::vector<std::string> environment_with(
    const std::map<std::string, std::optional<std::string>>& set) {
    // With A=0, B=2 and C=3 inherited and `set` holding A as 1 and B as nullopt, the result is
    // C=3, A=1. Inherited entries named in `set` are dropped first, so no name appears twice.
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto name = entry.substr(0, entry.find('='));
        if (!set.contains(name))
            out.push_back(entry);
    }
    for (const auto& [name, value] : set) {
        if (value)
            out.push_back(name + "=" + *value);
    }
    return out;
}

class ChildProcess {
  public:
    struct Options {
        std::vector<std::string> argv;
        std::optional<std::vector<std::string>> env;  // nullopt: inherit
        std::string output_path;                      // stdout and stderr appended; empty: discard
    };

    // argv must not be empty, and argv[0] must be a path, since posix_spawn does not search PATH.
    static std::expected<ChildProcess, std::string> spawn(const Options& options) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const std::string out = options.output_path.empty() ? "/dev/null" : options.output_path;
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        // Sharing one open file keeps stdout and stderr in the order they were written.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // A child inherits the caller's signal mask; the empty set lets it receive signals that
        // the calling thread blocks.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

        // These pointers borrow from the strings in `options`, which outlive the posix_spawn call.
        // Both arrays must end in a null pointer.
        std::vector<char*> argv;
        for (const auto& a : options.argv)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        if (options.env) {
            for (const auto& e : *options.env)
                envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
        }
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(),
                                   options.env ? envp.data() : environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (rc != 0)
            return std::unexpected("cannot start " + options.argv[0]);
        return ChildProcess(pid);
    }

    // The source is left at -1, so its destructor does not kill the child that moved.
    ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    ChildProcess& operator=(ChildProcess&& other) noexcept {
        if (this != &other) {
            // The child held so far is killed and reaped before the new one is taken over.
            kill();
            pid_ = std::exchange(other.pid_, -1);
        }
        return *this;
    }
    ~ChildProcess() { kill(); }

    pid_t pid() const { return pid_; }
    // Stays true for a child that has exited until wait_for or kill reaps it.
    bool running() const { return pid_ > 0; }

    // The exit status (as waitpid reports it) once the child ended, or nullopt at the deadline.
    std::optional<int> wait_for(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                // Once reaped, the pid may be reused by the system, so a later kill must not
                // signal it. Further calls return nullopt, as the status is handed out once.
                pid_ = -1;
                return status;
            }
            // Tested after waitpid, so even a zero limit checks the child once.
            if (std::chrono::steady_clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    void kill() {
        // Also keeps -1 away from ::kill and waitpid, where it would mean many processes rather
        // than one.
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        // Blocks until the killed child is reaped, so no zombie remains.
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
};

struct Captured {
    int exit_code = -1;  // -1: did not exit normally
    std::string output;  // stdout and stderr together
};

inline std::expected<Captured, std::string> run_capture(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::unexpected("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies on 1 and 2 lose close-on-exec and survive into the program, while the original
    // pipe descriptors close there.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Without closing our write end, the read loop would never see end of file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return std::unexpected("cannot start " + args[0]);
    }
    Captured captured;
    char buf[4096];
    ssize_t n;
    // Drained before waitpid, because a program blocked on a full pipe would never exit. The loop
    // ends only when every holder of the write end has closed it, including descendants that
    // inherited it.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            captured.output.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal keeps exit_code at -1.
    if (WIFEXITED(status))
        captured.exit_code = WEXITSTATUS(status);
    return captured;
}

}  // namespace vost::testing
