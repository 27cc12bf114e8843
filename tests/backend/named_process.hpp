#pragma once
// A child process with a command name of our choosing that may hold a loopback port and may
// ignore TERM: what a copy of the API service left by an earlier launch looks like from outside,
// or a program that merely shares its name. Killed and reaped on destruction.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace vost::testing {

class NamedProcess {
  public:
    struct Options {
        std::string name;
        std::optional<std::uint16_t> listen_port;
        bool ignore_term = false;
    };

    explicit NamedProcess(const Options& options) {
        // The child reports over a pipe once it carries its name and holds its port, so no test
        // looks at it half made. Everything it does before pause() is async-signal-safe.
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::prctl(PR_SET_NAME, options.name.c_str(), 0, 0, 0);
            struct sigaction action {};
            action.sa_handler = options.ignore_term ? SIG_IGN : SIG_DFL;
            ::sigaction(SIGTERM, &action, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (options.listen_port) {
                int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                int one = 1;
                ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_port = htons(*options.listen_port);
                addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                    ::listen(fd, 16) != 0)
                    ::_exit(3);
            }
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            ::close(ready[1]);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
    }
    ~NamedProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    NamedProcess(const NamedProcess&) = delete;
    NamedProcess& operator=(const NamedProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool alive() {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            pid_ = -1;
            return false;
        }
        return true;
    }
    // The signal that ended it, once it ended (waits up to `limit`).
    std::optional<int> end_signal(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (alive() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!status_ || !WIFSIGNALED(*status_))
            return std::nullopt;
        return WTERMSIG(*status_);
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace vost::testing
