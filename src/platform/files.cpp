/*
 * Writes, appends to and reads whole files through raw POSIX calls, so that modes, syncing and
 * renaming stay under exact control. The replacement path resolves links first, fills an
 * exclusively created temporary in the target's own folder through the shared write loop, and
 * renames it only once its content is synced. Failures come back as the system's text, so errno is
 * captured before any cleanup call can change it.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vost::platform {
namespace fs = std::filesystem;
namespace {

// Returns twelve hex digits, two for each byte. With GRND_NONBLOCK an entropy pool that isn't
// ready gives an error instead of a wait, and process id and time fill in. Uniqueness doesn't rest
// on this: the O_EXCL open detects a taken name.
std::string random_suffix() {
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        auto seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(::time(nullptr));
        std::memcpy(bytes, &seed, sizeof seed);
    }
    std::string out;
    for (unsigned char b : bytes)
        out += fmt::format("{:02x}", b);
    return out;
}

std::unexpected<std::string> system_error(int error) {
    return std::unexpected(std::string(std::strerror(error)));
}

// The file a chain of links names (as many as the system follows), or `path` itself.
fs::path resolve_links(fs::path path) {
    // The bound ends a circular chain, which would otherwise loop forever.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)) || ec)
            return path;
        fs::path next = fs::read_symlink(path, ec);
        if (ec)
            return path;
        // A relative link counts from the folder holding it: /a/conf pointing to ../b/real becomes
        // /a/../b/real, which the system resolves on opening.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

}  // namespace

std::expected<void, std::string> replace_file(const fs::path& path, std::string_view bytes,
                                              FileAccess access) {
    const fs::path target = resolve_links(path);
    // A bare name such as "notes.txt" has an empty parent, which could not be opened for the sync
    // below; "." stands for the same place.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    // A new user file gets 0666 less the umask, as any program's would; the rest start private.
    const mode_t create_mode = access == FileAccess::User && !replacing ? 0666 : 0600;
    fs::path temporary;
    int fd = -1;
    // Only a name that is already taken is worth another try with a new suffix; other errors, such
    // as a folder without write permission, end the loop at once.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temporary =
            folder / fmt::format(".{}.{}.part", target.filename().string(), random_suffix());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    create_mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return std::unexpected(fmt::format("cannot create a file in the folder {}: {}",
                                           folder.string(), std::strerror(errno)));

    // Shared exit for every failure after creation: it removes the temporary, so the target keeps
    // its old content. The error is passed by value because close and unlink may overwrite errno.
    auto fail = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        return system_error(error);
    };
    // The create mode is filtered by the umask: the owner-only mode and a kept one must not be.
    if (access == FileAccess::OwnerOnly && ::fchmod(fd, 0600) != 0)
        return fail(errno);
    // Replacing a 0644 file starts at 0600 and returns to 0644 here, before any content is
    // written. The mask keeps only permission bits, dropping set-user-id and the like.
    if (access == FileAccess::User && replacing && ::fchmod(fd, existing.st_mode & 0777) != 0)
        return fail(errno);
    if (!write_all(fd, bytes.data(), bytes.size()))
        return fail(errno);
    // Must precede the rename: otherwise a crash could leave the final name pointing at content
    // that never reached the disk.
    if (::fsync(fd) != 0)
        return fail(errno);
    int closed = ::close(fd);
    // Marks the descriptor as gone, so that fail doesn't close it a second time.
    fd = -1;
    if (closed != 0)
        return fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno);
    // Makes the rename itself durable. It is best effort, since the new content is already in
    // place and a failure here could not undo that.
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::expected<void, std::string> make_private_dir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return std::unexpected(fmt::format("cannot create {}: {}", dir.string(), ec.message()));
    // lstat doesn't follow links, so a link to a folder is refused here even though
    // create_directories accepts it.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return system_error(errno);
    if (!S_ISDIR(st.st_mode))
        return std::unexpected(fmt::format("{} is not a folder", dir.string()));
    if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
        return system_error(errno);
    return {};
}

std::expected<int, std::string> open_private_append(const fs::path& path) {
    // The 0600 applies only when this call creates the file, which is why an existing one needs
    // the check below. The caller owns the returned descriptor.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return system_error(errno);
    struct stat st {};
    // Logs of earlier versions were readable by everyone.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        (void)::fchmod(fd, st.st_mode & 0700);
    return fd;
}

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // After a short write, say 4096 of 10000 bytes, the next round starts at byte 4096 with
        // 5904 left. A size of zero never enters the loop and succeeds.
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::expected<std::string, std::string> read_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return system_error(errno);
    std::string content;
    char buffer[1 << 16];
    // Reads until end of file instead of asking for the size first, so a file that grows or
    // reports no size is still read to its end.
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int error = errno;
            ::close(fd);
            return system_error(error);
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

}  // namespace vost::platform
