/*
 * Starts child processes through posix_spawn and reports failures as values. Both entry points
 * queue descriptor actions for the three standard streams, then hand them to one helper that adds
 * the signal attributes, argument list and environment. One entry point blocks: it drains the
 * output pipes to their end and only then reaps the child, so a child with much to print cannot
 * stall on a full pipe. The other returns as soon as the child exists and leaves reaping to its
 * caller.
 */
#include "backend/postgres/process.hpp"
#include "util/unique_fd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace vost::postgres {
namespace {

// Owns both ends of a pipe; resetting one end closes it without touching the other, which run
// relies on to see the end of output.
struct Pipe {
    UniqueFd read, write;
};

// Both ends are close-on-exec, so the child keeps only the copies that dup2 places on its standard
// streams. The error is the errno value.
std::expected<Pipe, int> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::unexpected(errno);
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Ties the action list to a scope so that early returns free it. Pass it by reference, because a
// copy would destroy the same list twice.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttr {
    posix_spawnattr_t attr;
    SpawnAttr() { posix_spawnattr_init(&attr); }
    ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
};

// Builds "KEY=value" strings: inherited entries whose key is not in extra, followed by extra. With
// PATH=/usr/bin inherited and PATH=/opt/bin in extra, the child gets only the latter, since the
// old entry is dropped rather than left as a duplicate.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        auto eq = entry.find('=');
        std::string_view key = entry.substr(0, eq);
        bool replaced = false;
        for (const auto& [k, v] : extra)
            replaced = replaced || k == key;
        if (!replaced)
            env.emplace_back(entry);
    }
    for (const auto& [k, v] : extra)
        env.push_back(k + "=" + v);
    return env;
}

// Reads both pipes until each reaches its end; the child may fill either one first.
void drain(UniqueFd& out_fd, UniqueFd& err_fd, std::string& out, std::string& err) {
    std::array<char, 8192> chunk{};
    while (out_fd.get() >= 0 || err_fd.get() >= 0) {
        // poll skips negative descriptors and sets their revents to 0, so a pipe that has already
        // ended can stay in the array.
        std::array<pollfd, 2> fds{pollfd{out_fd.get(), POLLIN, 0}, pollfd{err_fd.get(), POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            // Any other poll failure gives up on the remaining output; run still waits for the
            // child afterwards.
            return;
        }
        for (int i = 0; i < 2; ++i) {
            UniqueFd& fd = i == 0 ? out_fd : err_fd;
            // revents is tested against 0, not POLLIN, because a closed writer may be reported as
            // POLLHUP alone; the read then returns 0 and ends that pipe.
            if (fd.get() < 0 || fds[i].revents == 0)
                continue;
            ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fd.reset();
                continue;
            }
            (i == 0 ? out : err).append(chunk.data(), static_cast<std::size_t>(n));
        }
    }
}

// posix_spawn with the child's own signal state, nothing of ours left open but its standard
// streams, and the caller's environment plus the command's variables.
int spawn_with(const Command& command, FileActions& fa, pid_t& pid) {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    // Descriptors this process inherited or opened without close-on-exec stay here; a server
    // started through pg_ctl would otherwise hold them for its whole life.
    posix_spawn_file_actions_addclosefrom_np(&fa.actions, 3);
#endif

    // The child starts with default signal handling and nothing blocked, whatever this
    // process (a GUI toolkit among others) changed for itself.
    SpawnAttr sa;
    // Both sets take effect only through the two flags passed to setflags below.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&sa.attr, &all);
    posix_spawnattr_setsigmask(&sa.attr, &none);
    posix_spawnattr_setflags(&sa.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // The strings must all be in place before their pointers are taken, since growing the vector
    // could move them. Both stores have to outlive the posix_spawn call.
    std::vector<std::string> argv_store;
    argv_store.push_back(command.program.string());
    argv_store.insert(argv_store.end(), command.args.begin(), command.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_store)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_store = child_environment(command.env);
    std::vector<char*> envp;
    for (auto& e : env_store)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // posix_spawn returns the error number itself, so callers pass the result to strerror and do
    // not read errno.
    return posix_spawn(&pid, argv_store[0].c_str(), &fa.actions, &sa.attr, argv.data(),
                       envp.data());
}

}  // namespace

// A child killed by a signal has no exit code and counts as a failure.
bool Finished::success() const {
    return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

std::string Finished::status_text() const {
    if (WIFEXITED(wait_status))
        return std::to_string(WEXITSTATUS(wait_status));
    if (WIFSIGNALED(wait_status))
        return fmt::format("signal {}", WTERMSIG(wait_status));
    return fmt::format("wait status {}", wait_status);
}

// A program that ran and exited with 1 is still a value here, to be checked with success(); the
// error side covers only failing to launch or to wait.
std::expected<Finished, RunError> run(const Command& command) {
    auto launch_error = [](int err) {
        return std::unexpected(RunError{RunError::Stage::Launch, std::strerror(err)});
    };

    FileActions fa;
    posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
    Pipe out_pipe, err_pipe;
    if (command.capture_output) {
        auto o = make_pipe();
        if (!o)
            return launch_error(o.error());
        auto e = make_pipe();
        if (!e)
            return launch_error(e.error());
        out_pipe = std::move(*o);
        err_pipe = std::move(*e);
        posix_spawn_file_actions_adddup2(&fa.actions, out_pipe.write.get(), 1);
        posix_spawn_file_actions_adddup2(&fa.actions, err_pipe.write.get(), 2);
    } else {
        posix_spawn_file_actions_addopen(&fa.actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa.actions, 2, "/dev/null", O_WRONLY, 0);
    }

    pid_t pid = -1;
    if (int rc = spawn_with(command, fa, pid); rc != 0)
        return launch_error(rc);

    Finished result;
    if (command.capture_output) {
        // The parent's write ends must be closed before draining. While they stay open the pipes
        // never reach their end, and drain would block forever.
        out_pipe.write.reset();
        err_pipe.write.reset();
        drain(out_pipe.read, err_pipe.read, result.out, result.err);
    }
    for (;;) {
        if (::waitpid(pid, &result.wait_status, 0) == pid)
            break;
        if (errno != EINTR)
            return std::unexpected(RunError{RunError::Stage::Wait, std::strerror(errno)});
    }
    return result;
}

std::expected<pid_t, std::string> spawn(const Command& command, int out_fd, int err_fd) {
    FileActions fa;
    posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
    // Actions run in the order they are added, so descriptor 1 is set up before err_fd is copied
    // to 2.
    for (auto [fd, target] : {std::pair{out_fd, 1}, std::pair{err_fd, 2}}) {
        if (fd >= 0)
            posix_spawn_file_actions_adddup2(&fa.actions, fd, target);
        else
            posix_spawn_file_actions_addopen(&fa.actions, target, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (int rc = spawn_with(command, fa, pid); rc != 0)
        return std::unexpected(std::string(std::strerror(rc)));
    return pid;
}

}  // namespace vost::postgres
