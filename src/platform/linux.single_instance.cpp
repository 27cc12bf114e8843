/*
 * Lets one copy of the app run per identifier and user, and passes the arguments and directory of
 * later launches to it. An exclusive file lock decides who is first; the winner listens on a Unix
 * socket, and the others connect, send one message and wait for a one-line reply. The plugin
 * acquires the guard in on_build, starts serving in on_ready and releases it in on_exit. The
 * accept thread and release() share their state under mutex_, while a separate Handling object
 * tracks the launch in progress, so that shutting down can end the wait for it.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/log.hpp"
#include "platform/paths.hpp"
#include "platform/single_instance.hpp"
#include "platform/thread.hpp"
#include "util/unique_fd.hpp"

namespace vost::platform {
namespace fs = std::filesystem;
namespace {

using Clock = std::chrono::steady_clock;

// Message: "VOST", payload length, then the payload: argument count, each argument, the working
// directory; every length and count a 32-bit big-endian number. Reply: one line.
constexpr std::string_view kMagic = "VOST";
// Compared as a whole, line end included, so a reply cut off after "ok" does not count as success.
constexpr std::string_view kReplyOk = "ok\n";
constexpr std::string_view kReplyExiting = "exiting\n";
// Bounds what a sender collects if the line end never comes.
constexpr std::size_t kMaxReply = 512;
constexpr auto kRetryPause = std::chrono::milliseconds(50);

std::string error_text(int error) {
    return std::strerror(error);
}

// Most significant byte first; each cast keeps the low eight bits. 300 is 0x12C and gives the
// bytes 00 00 01 2C.
void put_u32(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

// Needs at least four bytes, which callers check first. Going through unsigned char matters where
// char is signed: a byte of 0x80 or more would otherwise spread ones over the higher bits.
std::uint32_t get_u32(std::string_view in) {
    auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

std::expected<sockaddr_un, std::string> socket_address(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equality is refused too, because the terminating zero needs a place: with the 108 bytes
    // Linux offers, the longest path has 107.
    if (path.native().size() >= sizeof address.sun_path)
        return std::unexpected(fmt::format("the socket path {} is too long", path.string()));
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    return address;
}

// The kernel records these credentials itself, so the other side cannot choose them. Both callers
// treat an empty result like a foreign user.
std::optional<uid_t> peer_uid(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

// Reads exactly `size` bytes before `deadline`; false on time-out, end or error.
bool read_exact(int fd, char* data, std::size_t size, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < size) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        ssize_t n = ::recv(fd, data + done, size - done, 0);
        // Readiness may prove false by the time of the read; the loop then polls again with the
        // time that is left.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // A peer that has gone must give an error here; without MSG_NOSIGNAL the process would get
        // SIGPIPE, which ends it by default.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A send may take only part of the data, so the loop goes on with the rest.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The reply line of the first copy; empty when the connection ended without one.
std::string read_reply(int fd, Clock::time_point deadline) {
    std::string reply;
    char c = 0;
    // Reads single bytes in order to stop exactly at the line end.
    while (reply.size() < kMaxReply && read_exact(fd, &c, 1, deadline)) {
        reply += c;
        if (c == '\n')
            break;
    }
    return reply;
}

// Tries the lock once: the lock's descriptor when this copy got it, -1 when another copy holds it.
std::expected<int, std::string> try_lock(const fs::path& lock_path) {
    // O_NOFOLLOW refuses a symbolic link at the path. O_CLOEXEC matters for the lock itself: a
    // child started later would inherit the descriptor and keep the lock after this copy has
    // ended.
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::unexpected(
            fmt::format("cannot open {}: {}", lock_path.string(), error_text(errno)));
    // The lock lives on the open descriptor and not in the file, so the kernel drops it when its
    // holder dies, and a lock file left on disk blocks nobody.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    // Saved at once, since close() may overwrite errno.
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return -1;
    return std::unexpected(
        fmt::format("cannot lock {}: {}", lock_path.string(), error_text(error)));
}

// Listens on the socket path; a socket left there by a copy that died is replaced.
std::expected<int, std::string> listen_on(const fs::path& socket_path) {
    auto address = socket_address(socket_path);
    if (!address)
        return std::unexpected(address.error());
    // Only the lock holder gets here, so whatever is at the path is stale.
    if (::unlink(socket_path.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(fmt::format("cannot remove the stale socket {}: {}",
                                           socket_path.string(), error_text(errno)));
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return std::unexpected(error_text(errno));
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return std::unexpected(
            fmt::format("cannot bind {}: {}", socket_path.string(), error_text(errno)));
    // Before listen() nobody can connect, so the owner-only mode is in place before anyone can.
    if (::chmod(socket_path.c_str(), 0600) != 0 || ::listen(fd.get(), 16) != 0) {
        // Saved before unlink() can change it.
        int error = errno;
        ::unlink(socket_path.c_str());
        return std::unexpected(error_text(error));
    }
    // From here on the caller owns the descriptor.
    return fd.release();
}

// TryAgain covers a first copy that is just starting or ending. Failures that another attempt
// would not cure travel as errors instead.
enum class HandOver { Done, TryAgain };

// Makes one attempt on a fresh connection. The deadline limits the wait for the reply and is
// shared by all attempts of acquire().
std::expected<HandOver, std::string> try_hand_over(const SingleInstanceOptions& options,
                                                   const std::string& message,
                                                   Clock::time_point deadline) {
    auto address = socket_address(options.socket_path);
    if (!address)
        return std::unexpected(address.error());
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return std::unexpected(error_text(errno));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        // No socket yet, or nobody listening: the first copy is starting or ending.
        if (errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN || errno == EINTR)
            return HandOver::TryAgain;
        return std::unexpected(fmt::format("cannot reach the running copy: {}", error_text(errno)));
    }
    // Checked before anything is sent, so the arguments and the directory do not reach a process
    // of another user.
    auto uid = peer_uid(fd.get());
    if (!uid || *uid != ::geteuid())
        return std::unexpected(
            std::string("the socket of the running copy belongs to another user"));
    if (!send_all(fd.get(), message))
        return HandOver::TryAgain;
    std::string reply = read_reply(fd.get(), deadline);
    if (reply == kReplyOk)
        return HandOver::Done;
    // A refusal is final, because the same message would be refused again. The nine characters cut
    // off are the prefix itself, its space included.
    if (reply.starts_with("refused: ")) {
        std::string reason = reply.substr(9);
        if (!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        return std::unexpected(fmt::format("the running copy refused the arguments: {}", reason));
    }
    return HandOver::TryAgain;  // "exiting", or the connection ended without a reply
}

}  // namespace

// Builds the payload without the magic and its length, which acquire() puts in front. Arguments
// "a" and "bc" with directory "/" take 4 + (4+1) + (4+2) + (4+1) = 20 bytes.
std::string encode_hand_over(const ForwardedLaunch& launch) {
    std::string payload;
    put_u32(payload, static_cast<std::uint32_t>(launch.args.size()));
    for (const auto& arg : launch.args) {
        put_u32(payload, static_cast<std::uint32_t>(arg.size()));
        payload += arg;
    }
    put_u32(payload, static_cast<std::uint32_t>(launch.cwd.size()));
    payload += launch.cwd;
    return payload;
}

// Reverses encode_hand_over(). Both helpers consume the front of payload, so their calls must
// follow the order of the format; nothing is returned unless every byte fits it.
std::optional<ForwardedLaunch> decode_hand_over(std::string_view payload) {
    auto take_u32 = [&]() -> std::optional<std::uint32_t> {
        if (payload.size() < 4)
            return std::nullopt;
        auto value = get_u32(payload);
        payload.remove_prefix(4);
        return value;
    };
    auto take_text = [&]() -> std::optional<std::string> {
        auto length = take_u32();
        // The length is tested against what is left, as substr() would silently shorten the text
        // and remove_prefix() must not go past the end.
        if (!length || *length > payload.size())
            return std::nullopt;
        std::string text(payload.substr(0, *length));
        payload.remove_prefix(*length);
        return text;
    };
    // In the 20-byte example, 16 bytes remain after the count, which allows at most 4 arguments,
    // so 2 passes. An absurd count is thus rejected before the loop starts.
    auto count = take_u32();
    // Each argument takes at least its four length bytes.
    if (!count || *count > payload.size() / 4)
        return std::nullopt;
    ForwardedLaunch launch;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto arg = take_text();
        if (!arg)
            return std::nullopt;
        launch.args.push_back(std::move(*arg));
    }
    auto cwd = take_text();
    // Left-over bytes mean that the counts and the content disagree, so the message is rejected as
    // well.
    if (!cwd || !payload.empty())
        return std::nullopt;
    launch.cwd = std::move(*cwd);
    return launch;
}

// Both files carry the identifier, so only copies with the same one compete.
std::expected<SingleInstanceOptions, std::string> single_instance_options(
    const std::string& identifier) {
    auto dir = Paths::runtime_dir();
    if (!dir)
        return std::unexpected(dir.error());
    SingleInstanceOptions options;
    options.socket_path = *dir / (identifier + ".sock");
    options.lock_path = *dir / (identifier + ".lock");
    return options;
}

// Takes over both descriptors; release() closes them.
SingleInstanceGuard::SingleInstanceGuard(const SingleInstanceOptions& options, int lock_fd,
                                         int listen_fd)
    : options_(options), lock_fd_(lock_fd), listen_fd_(listen_fd) {
    // May fail and leave -1, which poll() ignores; release() then relies on the socket shutdown to
    // wake the loop.
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// Has three outcomes: a guard when this copy is the first, a null pointer when the running copy
// took the launch, or an error whose flag says whether another copy holds the lock. The caller
// must tell null from a guard.
std::expected<std::shared_ptr<SingleInstanceGuard>, GuardError> SingleInstanceGuard::acquire(
    const SingleInstanceOptions& options, const ForwardedLaunch& own) {
    auto deadline = Clock::now() + options.hand_over_timeout;
    // Built once, and only when another copy turns out to hold the lock.
    std::optional<std::string> message;
    for (;;) {
        // Tried anew in each round, because the holder may have ended meanwhile and this copy then
        // takes its place.
        auto lock = try_lock(options.lock_path);
        if (!lock)
            return std::unexpected(GuardError{false, lock.error()});
        if (*lock >= 0) {
            // Owns the lock until the guard does, so a failure to listen gives it up again.
            UniqueFd lock_fd(*lock);
            auto listening = listen_on(options.socket_path);
            if (!listening)
                return std::unexpected(GuardError{false, listening.error()});
            return std::make_shared<SingleInstanceGuard>(options, lock_fd.release(), *listening);
        }
        if (!message) {
            std::string payload = encode_hand_over(own);
            // The limit applies to the payload alone, without the eight bytes in front, and
            // handle_connection() measures it the same way.
            if (payload.size() > options.max_message_bytes)
                return std::unexpected(GuardError{
                    true, fmt::format("the arguments are too large to hand to the running copy "
                                      "({} bytes, at most {})",
                                      payload.size(), options.max_message_bytes)});
            message = std::string(kMagic);
            put_u32(*message, static_cast<std::uint32_t>(payload.size()));
            *message += payload;
        }
        auto handed = try_hand_over(options, *message, deadline);
        if (!handed)
            return std::unexpected(GuardError{true, handed.error()});
        if (*handed == HandOver::Done)
            return std::shared_ptr<SingleInstanceGuard>();
        // Tested after the attempt, so even a very short time-out allows one try.
        if (Clock::now() >= deadline)
            return std::unexpected(GuardError{
                true, fmt::format("the running copy did not take the arguments within {} ms",
                                  options.hand_over_timeout.count())});
        std::this_thread::sleep_for(kRetryPause);
    }
}

SingleInstanceGuard::~SingleInstanceGuard() {
    // Has no effect if release() ran before. wake_fd_ is closed only afterwards because release()
    // still writes to it.
    release();
    if (wake_fd_ >= 0)
        ::close(wake_fd_);
}

// Does nothing on a second call or after release(). Until it is called, later copies can connect,
// but they wait for their reply.
void SingleInstanceGuard::serve(Deliver deliver) {
    std::lock_guard lock(mutex_);
    if (released_ || thread_.joinable())
        return;
    deliver_ = std::move(deliver);
    // The new thread may run at once, but it stops at mutex_ before accepting, by which time
    // thread_ is assigned.
    thread_ = std::thread([this] {
        set_current_thread_name("single-instance");
        accept_loop();
    });
}

// Only the first call does the work. It joins the accept thread, so it must not be called from
// that thread, and thus not directly from the deliver callback.
void SingleInstanceGuard::release() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (released_)
            return;
        released_ = true;
        // Set before the wake-up below, so the loop finds it when it looks.
        stopping_ = true;
        // Moved out to be joined without the lock: the accept thread takes mutex_ itself, and
        // joining while holding it would deadlock.
        thread = std::move(thread_);
        // Ends the wait in handle_connection(). The thread that would run the launch may be the
        // very one that is here, so waiting for it could last for ever. The order is mutex_, then
        // the handling's mutex; no other place holds both.
        if (current_) {
            std::lock_guard handling_lock(current_->mutex);
            current_->abandoned = true;
            current_->changed.notify_all();
        }
    }
    // Either wakes the accept loop; the shutdown also works when no eventfd could be made.
    if (listen_fd_ >= 0)
        ::shutdown(listen_fd_, SHUT_RDWR);
    if (wake_fd_ >= 0) {
        // An eventfd takes exactly eight bytes, a number to add to its counter.
        std::uint64_t one = 1;
        while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
    // The descriptors are closed only after this, since the loop uses listen_fd_ without the lock
    // and a closed number could be given to another file.
    if (thread.joinable())
        thread.join();
    // Socket first, lock last: while the lock is held no successor exists whose socket this
    // could remove.
    if (listen_fd_ >= 0)
        ::close(listen_fd_);
    listen_fd_ = -1;
    ::unlink(options_.socket_path.c_str());
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
    lock_fd_ = -1;
    // Frees whatever the callback captured; with the thread gone, nobody can be calling it.
    deliver_ = nullptr;
}

// Serves one connection at a time on the accept thread; others wait in the queue of the listening
// socket.
void SingleInstanceGuard::accept_loop() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            log_error("single-instance", "waiting for later copies failed: {}", error_text(errno));
            return;
        }
        {
            // Checked after each wake-up and before accepting, so no launch is taken on once
            // release() has begun.
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors and the like: the connection waits; do not spin on it.
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // Closes the connection at the end of the round, on every way out of handle_connection().
        UniqueFd connection(fd);
        handle_connection(fd);
    }
}

// Checks the sender, reads and decodes the message, hands it to the callback and holds the reply
// back until the launch was handled or given up. It does not close fd, which belongs to
// accept_loop().
void SingleInstanceGuard::handle_connection(int fd) {
    auto uid = peer_uid(fd);
    if (!uid || *uid != ::geteuid()) {
        log_warn("single-instance", "refused a connection from user {}",
                 uid ? fmt::format("{}", *uid) : std::string("unknown"));
        return;
    }
    // One deadline for header and payload together, so a silent sender cannot block the thread for
    // long. Waiting for the handler is not part of it.
    auto deadline = Clock::now() + options_.read_timeout;
    std::string header(kMagic.size() + 4, '\0');
    if (!read_exact(fd, header.data(), header.size(), deadline) || !header.starts_with(kMagic)) {
        log_warn("single-instance", "a later copy sent no valid message");
        send_all(fd, "refused: malformed message\n");
        return;
    }
    // The header is eight bytes: the magic, then the length, so "VOST" 00 00 00 14 announces 20
    // bytes.
    std::uint32_t size = get_u32(std::string_view(header).substr(kMagic.size()));
    // Tested before the buffer is made, so a false length cannot cause a huge allocation.
    if (size > options_.max_message_bytes) {
        log_warn("single-instance", "refused a message of {} bytes", size);
        send_all(fd, fmt::format("refused: the message is larger than {} bytes\n",
                                 options_.max_message_bytes));
        return;
    }
    std::string payload(size, '\0');
    if (!read_exact(fd, payload.data(), payload.size(), deadline)) {
        log_warn("single-instance", "a later copy's message ended early");
        send_all(fd, "refused: malformed message\n");
        return;
    }
    auto launch = decode_hand_over(payload);
    if (!launch) {
        log_warn("single-instance", "a later copy sent a malformed message");
        send_all(fd, "refused: malformed message\n");
        return;
    }

    // Shared with the callback below, which may be called after this function has given up and
    // returned.
    auto handling = std::make_shared<Handling>();
    Deliver deliver;
    {
        std::lock_guard lock(mutex_);
        // When stopping, deliver stays empty, the wait below ends at once and the reply is
        // "exiting".
        if (!stopping_) {
            current_ = handling;
            deliver = deliver_;
        }
    }
    if (deliver) {
        // Called without mutex_, so release() can get in while the launch is being handled.
        deliver(std::move(*launch), [handling] {
            {
                std::lock_guard lock(handling->mutex);
                handling->handled = true;
            }
            handling->changed.notify_all();
        });
    }
    bool ok;
    {
        std::unique_lock lock(handling->mutex);
        // The state is tested before sleeping, so a handler that finishes inside deliver() is not
        // missed.
        handling->changed.wait(
            lock, [&] { return !deliver || handling->handled || handling->abandoned; });
        // If the launch was both handled and abandoned, handled wins: the sender must not start it
        // a second time.
        ok = handling->handled;
    }
    {
        std::lock_guard lock(mutex_);
        current_.reset();
    }
    // A copy told "exiting" tries again and becomes the first copy once this one is gone.
    send_all(fd, ok ? kReplyOk : kReplyExiting);
}

// --- the plugin -------------------------------------------------------------------------------

namespace {

// Without a guard the app still runs, just not as a single instance; that is the choice when the
// lock or socket cannot be set up and no other copy is known.
class SingleInstancePlugin final : public Plugin {
  public:
    SingleInstancePlugin(std::vector<std::string> args, LaunchCallback callback)
        : args_(std::move(args)), callback_(std::move(callback)) {}

    std::string_view name() const override { return "single-instance"; }

    std::expected<void, std::string> on_build(const AppHandle& app) override {
        auto options = single_instance_options(app.config().identifier);
        if (!options) {
            log_warn("single-instance", "{}; running without the single-instance guard",
                     options.error());
            return {};
        }
        std::string cwd;
        // With a null buffer glibc allocates the text, hence the free(). If the directory cannot
        // be read, the path stays empty and the launch is still handed over.
        if (char* dir = ::getcwd(nullptr, 0)) {
            cwd = dir;
            std::free(dir);
        }
        auto acquired = SingleInstanceGuard::acquire(*options, ForwardedLaunch{args_, cwd});
        if (!acquired) {
            // With a copy running, starting a second window would be worse than not starting.
            if (acquired.error().running_copy_exists)
                return std::unexpected(acquired.error().text);
            log_warn("single-instance", "{}; running without the single-instance guard",
                     acquired.error().text);
            return {};
        }
        // Success with a null pointer: the other copy has confirmed the launch, so this process
        // ends with status 0.
        if (!*acquired) {
            log_info("single-instance", "handed the launch over to the running copy");
            std::exit(0);
        }
        guard_ = *acquired;
        app.manage(guard_);
        return {};
    }

    void on_ready(const AppHandle& app) override {
        if (!guard_)
            return;
        // The guard stores this callback, and a strong reference in it would keep the app's core
        // alive until release().
        std::weak_ptr<AppCore> weak = app.core();
        guard_->serve(
            [weak, callback = callback_](ForwardedLaunch launch, std::function<void()> done) {
                // Returning without done leaves the sender waiting until release() has it told
                // "exiting" or its own time runs out.
                auto core = weak.lock();
                if (!core)
                    return;
                AppHandle(core).run_on_main_thread([weak, callback, launch = std::move(launch),
                                                    done = std::move(done)]() mutable {
                    // Locked again, because the core may have gone between queueing and running.
                    if (auto live = weak.lock())
                        callback(AppHandle(live), std::move(launch.args), std::move(launch.cwd));
                    // Called even if the core is gone, as it frees the accept thread for the next
                    // connection.
                    done();
                });
            });
    }

    void on_exit(const AppHandle&) override {
        if (guard_)
            guard_->release();
    }

  private:
    // Includes the program name, so the callback in the running copy finds it as the first
    // argument.
    std::vector<std::string> args_;
    LaunchCallback callback_;
    // Null while running without the guard, which both later hooks test.
    std::shared_ptr<SingleInstanceGuard> guard_;
};

}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(int argc, char** argv, LaunchCallback callback) {
    return std::make_unique<SingleInstancePlugin>(std::vector<std::string>(argv, argv + argc),
                                                  std::move(callback));
}

}  // namespace vost::platform
