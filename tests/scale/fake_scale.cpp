// A scale in a process of its own, for tests that kill it: it opens a pseudo-terminal, points
// `link` at it, sends `line` (CR LF appended) `count` times 20 ms apart, then the first half of
// `half` without its end, and waits to be killed.
//
//   fake_scale <link> <count> <line> <half>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

void send(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            std::exit(3);
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: fake_scale <link> <count> <line> <half>\n");
        return 2;
    }
    int master = -1;
    int slave = -1;
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0)
        return 1;
    ::close(slave);

    const std::filesystem::path link = argv[1];
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(name, link, ec);
    if (ec)
        return 1;

    const int count = std::atoi(argv[2]);
    const std::string line = std::string(argv[3]) + "\r\n";
    for (int i = 0; i < count; ++i) {
        send(master, line);
        ::usleep(20'000);
    }
    send(master, argv[4]);
    for (;;)
        ::pause();
}
