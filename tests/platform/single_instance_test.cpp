/*
 * Checks that the first process to take a lock and socket becomes the running copy, while later
 * ones hand it their arguments and working directory. Acquiring gives a guard to the first copy, a
 * null pointer to a copy whose launch was handed over, or an error. Most scenarios start a serving
 * guard that records launches in a shared, locked list, then acquire again and inspect that list.
 * Handmade messages go straight to the socket to test the wire format, and scripts run as another
 * user test the ownership checks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/single_instance.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using vost::platform::ForwardedLaunch;
using vost::platform::SingleInstanceGuard;
using vost::platform::SingleInstanceOptions;
using namespace std::chrono_literals;

namespace {

using vost::testing::TempDir;

// Lock and socket share one directory. The read time-out is well below the hand-over time-out, so
// a later copy can outwait one silent peer. The size limit is 65536 bytes, the number quoted in
// the refusal text.
SingleInstanceOptions options_in(const fs::path& dir) {
    SingleInstanceOptions options;
    options.socket_path = dir / "app.sock";
    options.lock_path = dir / "app.lock";
    options.hand_over_timeout = 3s;
    options.read_timeout = 500ms;
    options.max_message_bytes = 64 * 1024;
    return options;
}

// What the first copy received, handed on at once.
struct Received {
    // Guards the list because the handler may run on another thread than the test that reads it.
    std::mutex mutex;
    std::vector<ForwardedLaunch> launches;
    // Returns a copy made under the lock, so the caller can inspect it without holding the mutex.
    std::vector<ForwardedLaunch> all() {
        std::lock_guard lock(mutex);
        return launches;
    }
};

// The handler keeps a reference to the received list, so the list must outlive the guard; the
// tests declare it first, which destroys it last. The result is null when acquiring failed or
// another copy was already running, and callers assert on it before going on.
std::shared_ptr<SingleInstanceGuard> first_copy(const SingleInstanceOptions& options,
                                                Received& received) {
    auto guard = SingleInstanceGuard::acquire(options, {{"first"}, "/"});
    EXPECT_TRUE(guard && *guard);
    if (!guard || !*guard)
        return nullptr;
    (*guard)->serve([&received](ForwardedLaunch launch, std::function<void()> done) {
        {
            // The launch is stored before done() is called, because tests read the list as soon as
            // the later acquire returns. The inner scope frees the mutex before that call.
            std::lock_guard lock(received.mutex);
            received.launches.push_back(std::move(launch));
        }
        done();
    });
    return *guard;
}

// The caller owns the returned descriptor and must close it; -1 means the connection failed and
// nothing is left open.
int connect_to(const fs::path& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends raw bytes as a peer and returns everything the first copy answered.
std::string raw_exchange(const fs::path& socket_path, const std::string& bytes) {
    int fd = connect_to(socket_path);
    if (fd < 0)
        return "<no connection>";
    // The server may refuse and close before everything is sent. MSG_NOSIGNAL turns that into an
    // error return instead of a SIGPIPE that would end the test process.
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Closing only the sending half marks the end of the message while the reply can still arrive.
    // Without it, a truncated message would look like one still on its way.
    shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[256];
    ssize_t n;
    // Reads until the peer closes or an error occurs, since one reply may arrive in several
    // pieces.
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
        reply.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return reply;
}

// Four bytes with the most significant first, whatever the host's order: 100 becomes 00 00 00 64.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// Runs a program and waits for it; its wait status.
int run(std::vector<std::string> args) {
    // The pointers borrow from the by-value argument strings, which stay alive until the function
    // returns. execvp needs the closing null pointer.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and buffered output
        // inherited from the test process; 127 is the shell's code for a command not found.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

bool can_switch_users() {
    return geteuid() == 0 && access("/usr/bin/setpriv", X_OK) == 0 && getpwnam("nobody");
}

}  // namespace

TEST(SingleInstance, ALaterCopyHandsItsArgumentsAndDirectoryToTheFirst) {
    TempDir dir;
    auto options = options_in(dir.path());
    Received received;
    auto guard = first_copy(options, received);
    ASSERT_TRUE(guard);
    EXPECT_EQ(fs::status(options.socket_path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // The arguments include an empty one, a zero byte and a byte that is not valid UTF-8. The
    // explicit length of 8 keeps the last one whole; as a plain C string it would end after "bin".
    ForwardedLaunch second{{"/usr/bin/vost-desktop", "brenvika://reset-password?token=x", "",
                            std::string("bin\0ary\xff", 8)},
                           "/home/user/belgeler"};
    auto handed = SingleInstanceGuard::acquire(options, second);
    ASSERT_TRUE(handed) << handed.error().text;
    EXPECT_EQ(*handed, nullptr);  // not the first copy
    auto launches = received.all();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].args, second.args);
    EXPECT_EQ(launches[0].cwd, second.cwd);
}

TEST(SingleInstance, TheNextCopyIsFirstOnceTheGuardIsReleased) {
    TempDir dir;
    auto options = options_in(dir.path());
    Received received;
    auto guard = first_copy(options, received);
    ASSERT_TRUE(guard);
    // The guard object is still held here, so it is the release itself, not the destructor, that
    // removes the socket and lets the next copy be first.
    guard->release();
    EXPECT_FALSE(fs::exists(options.socket_path));
    guard->release();  // harmless twice

    auto next = SingleInstanceGuard::acquire(options, {{"next"}, "/"});
    ASSERT_TRUE(next);
    EXPECT_NE(*next, nullptr);
    EXPECT_TRUE(received.all().empty());
}

TEST(SingleInstance, ASocketLeftByACopyThatDiedIsTakenOver) {
    TempDir dir;
    auto options = options_in(dir.path());
    // A copy that died left its lock file and a bound socket nobody listens on.
    { std::ofstream(options.lock_path) << ""; }
    // bind creates the socket file and close does not remove it, so a later connect finds a name
    // with no listener behind it.
    int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, options.socket_path.c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);

    Received received;
    auto guard = first_copy(options, received);
    ASSERT_TRUE(guard);
    // A second acquire shows that the takeover produced a working server, not merely a guard.
    auto handed = SingleInstanceGuard::acquire(options, {{"x", "y"}, "/"});
    ASSERT_TRUE(handed);
    EXPECT_EQ(*handed, nullptr);
    EXPECT_EQ(received.all().size(), 1u);
}

TEST(SingleInstance, ACopyKilledOutrightLeavesNothingInTheWay) {
    TempDir dir;
    auto options = options_in(dir.path());
    pid_t child = fork();
    // The child keeps its guard until it is killed. SIGKILL runs no destructors, so nothing in the
    // child gets to tidy up.
    if (child == 0) {
        auto guard = SingleInstanceGuard::acquire(options, {{"child"}, "/"});
        if (!guard || !*guard)
            _exit(1);
        pause();
        _exit(0);
    }
    // Waits up to 2 seconds (200 times 10 ms) for the socket to appear, so the child is killed as
    // the holder and not before it acquired.
    for (int i = 0; i < 200 && !fs::exists(options.socket_path); ++i)
        std::this_thread::sleep_for(10ms);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    auto guard = SingleInstanceGuard::acquire(options, {{"after"}, "/"});
    ASSERT_TRUE(guard) << guard.error().text;
    EXPECT_NE(*guard, nullptr);
}

TEST(SingleInstance, AHandOverWaitingWhileTheFirstCopyEndsMakesTheLaterCopyFirst) {
    TempDir dir;
    auto options = options_in(dir.path());
    auto guard = SingleInstanceGuard::acquire(options, {{"first"}, "/"});
    ASSERT_TRUE(guard && *guard);
    std::promise<void> arrived;
    // The first copy's main loop has ended: nothing ever handles the launch.
    (*guard)->serve([&](ForwardedLaunch, std::function<void()>) { arrived.set_value(); });

    // This acquire blocks until its launch is handled or the first copy goes away, so it needs its
    // own thread.
    auto later = std::async(std::launch::async, [&] {
        return SingleInstanceGuard::acquire(options, {{"later"}, "/"});
    });
    // Releasing only after the launch has reached the handler puts the release in the middle of a
    // hand-over, not before the connection.
    arrived.get_future().wait();
    (*guard)->release();
    auto result = later.get();
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_NE(*result, nullptr);
}

TEST(SingleInstance, ArgumentsTooLargeToHandOverAreAClearError) {
    TempDir dir;
    auto options = options_in(dir.path());
    Received received;
    auto guard = first_copy(options, received);
    ASSERT_TRUE(guard);
    // 70,000 bytes in one argument exceed the limit of 65,536. The error still reports a running
    // copy, which sets it apart from failing to set up a guard.
    auto handed = SingleInstanceGuard::acquire(options, {{"x", std::string(70'000, 'a')}, "/"});
    ASSERT_FALSE(handed);
    EXPECT_TRUE(handed.error().running_copy_exists);
    EXPECT_THAT(handed.error().text,
                ::testing::StartsWith("the arguments are too large to hand to the running copy"));
    EXPECT_TRUE(received.all().empty());
}

TEST(SingleInstance, MalformedMessagesAreRefusedAndTheGuardServesOn) {
    TempDir dir;
    auto options = options_in(dir.path());
    Received received;
    auto guard = first_copy(options, received);
    ASSERT_TRUE(guard);
    // A message is "VOST", a payload length, then the payload: an argument count, each argument as
    // length and bytes, and the directory as length and bytes. Numbers are 32-bit big-endian. The
    // accepted case has 4 + 4 + 1 + 4 = 13 payload bytes.
    struct Case {
        std::string bytes;
        std::string reply;
    };
    // The refused cases are no data, a wrong start, a length over the limit, a payload shorter
    // than announced, a count of a million in 4 bytes, an argument claiming 50 bytes that are not
    // there, and no arguments with four bytes left over. The valid message comes last to show that
    // the refusals did not stop the server.
    for (const auto& c : std::vector<Case>{
             {"", "refused: malformed message\n"},
             {"HTTP/1.1 GET /\r\n\r\n", "refused: malformed message\n"},
             {"VOST" + be32(0x7fffffff), "refused: the message is larger than 65536 bytes\n"},
             {"VOST" + be32(100) + "short", "refused: malformed message\n"},
             {"VOST" + be32(4) + be32(1'000'000), "refused: malformed message\n"},
             {"VOST" + be32(8) + be32(1) + be32(50), "refused: malformed message\n"},
             {"VOST" + be32(12) + be32(0) + be32(0) + "xxxx", "refused: malformed message\n"},
             {"VOST" + be32(13) + be32(1) + be32(1) + "a" + be32(0), "ok\n"},
         }) {
        EXPECT_EQ(raw_exchange(options.socket_path, c.bytes), c.reply);
    }
    ASSERT_EQ(received.all().size(), 1u);
    EXPECT_EQ(received.all()[0].args, std::vector<std::string>{"a"});

    // A peer that connects and says nothing is given up after the read time-out.
    int silent = connect_to(options.socket_path);
    ASSERT_GE(silent, 0);
    // The silent connection comes first, so this one may have to wait out its 500 ms; the 3-second
    // hand-over time-out leaves room for that.
    auto handed = SingleInstanceGuard::acquire(options, {{"after-silence"}, "/"});
    close(silent);
    ASSERT_TRUE(handed) << handed.error().text;
    EXPECT_EQ(received.all().size(), 2u);
}

TEST(SingleInstance, APeerOfAnotherUserIsRefused) {
    if (!can_switch_users())
        GTEST_SKIP() << "needs root and setpriv";
    // Mode 0711 lets the other user pass through the directory to the socket without listing it.
    TempDir dir("vost-single-", 0711);
    auto options = options_in(dir.path());
    Received received;
    auto guard = first_copy(options, received);
    ASSERT_TRUE(guard);
    // Only a mode this loose lets the other user reach the socket at all.
    chmod(options.socket_path.c_str(), 0666);
    // Sends the same valid 13-byte payload that the owner's connection gets "ok" for, so only the
    // user differs. An empty reply or a reset exits with 0 and any answer with 3. A failed connect
    // is outside the try block and exits nonzero too, so the test cannot pass without reaching the
    // socket.
    std::string client =
        "import socket,struct,sys\n"
        "s=socket.socket(socket.AF_UNIX)\n"
        "s.connect(sys.argv[1])\n"
        "p=struct.pack('>II',1,1)+b'a'+struct.pack('>I',0)\n"
        "try:\n"
        "  s.sendall(b'VOST'+struct.pack('>I',len(p))+p); s.shutdown(socket.SHUT_WR); "
        "r=s.recv(100)\n"
        "except (ConnectionResetError, BrokenPipeError):\n"
        "  r=b''\n"
        "sys.exit(0 if r==b'' else 3)\n";
    int status = run({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                      "/usr/bin/python3", "-c", client, options.socket_path.string()});
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user got an answer";
    EXPECT_TRUE(received.all().empty());

    // The refused peer must not stop the server from serving its own user.
    auto handed = SingleInstanceGuard::acquire(options, {{"same-user"}, "/"});
    ASSERT_TRUE(handed);
    EXPECT_EQ(received.all().size(), 1u);
}

TEST(SingleInstance, ASocketHeldByAnotherUserIsNotTrusted) {
    if (!can_switch_users())
        GTEST_SKIP() << "needs root and setpriv";
    // Mode 0777 lets the other user create the lock, the socket and the ready file here.
    TempDir dir("vost-single-", 0777);
    auto options = options_in(dir.path());
    // Another user's program holds the lock and listens where the first copy would.
    std::string impostor =
        "import fcntl,os,socket,sys,time\n"
        "l=open(sys.argv[1],'w'); fcntl.flock(l,fcntl.LOCK_EX)\n"
        "s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[2]); os.chmod(sys.argv[2],0o666); "
        "s.listen(1)\n"
        "open(sys.argv[3],'w').close()\n"
        "c,_=s.accept(); time.sleep(3)\n";
    fs::path ready = dir.path() / "ready";
    // The trailing ampersand puts the script in the background, so system() returns at once and
    // its status says nothing about the script. The script creates the ready file only after
    // listening, which is what the loop below waits for.
    std::string command =
        "setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 -c \"" + impostor +
        "\" " + options.lock_path.string() + " " + options.socket_path.string() + " " +
        ready.string() + " &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int i = 0; i < 300 && !fs::exists(ready); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(ready));

    // The lock is taken and something is listening, so this looks like an ordinary hand-over; the
    // socket's owner is what makes it fail.
    auto handed = SingleInstanceGuard::acquire(options, {{"secret-link"}, "/"});
    ASSERT_FALSE(handed);
    EXPECT_TRUE(handed.error().running_copy_exists);
    EXPECT_EQ(handed.error().text, "the socket of the running copy belongs to another user");
}

TEST(SingleInstance, NoRuntimeDirectoryMeansNoGuard) {
    // The directory does not exist, so neither file can be created, and the error must not claim
    // that another copy is running.
    SingleInstanceOptions options = options_in("/nonexistent/vost");
    auto guard = SingleInstanceGuard::acquire(options, {{"x"}, "/"});
    ASSERT_FALSE(guard);
    EXPECT_FALSE(guard.error().running_copy_exists);

    TempDir dir;
    // A Unix socket address on Linux holds 108 bytes of path, so a folder name of 120 characters
    // cannot fit. The folder is created so that its absence cannot be the cause.
    options = options_in(dir.path() / std::string(120, 'd'));
    fs::create_directory(options.socket_path.parent_path());
    guard = SingleInstanceGuard::acquire(options, {{"x"}, "/"});
    ASSERT_FALSE(guard);
    EXPECT_THAT(guard.error().text, ::testing::HasSubstr("is too long"));
}
