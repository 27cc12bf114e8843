#pragma once
// Files that must never be seen half-written.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vost::platform {

// Who may read a file the program writes.
enum class FileAccess {
    User,       // the user's file: a new one as the umask allows, a replaced one keeps its mode
    OwnerOnly,  // the program's own state: 0600 from the first byte
};

// Writes `bytes` to a new file beside `path`, syncs it, renames it over `path` and syncs the
// folder: readers see the old content or the new, never a part. A link at `path` is followed (its
// target is replaced, the link stays). Error: the system's text, naming the folder when no new
// file can be made there.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes,
                                              FileAccess access = FileAccess::User);

// Creates the folder and its parents; the folder itself becomes owner-only (0700), also when it
// was there before. Error: the system's text.
std::expected<void, std::string> make_private_dir(const std::filesystem::path& dir);

// Opens a file for appending, created owner-only; an existing one of ours is made so (logs).
// Error: the system's text.
std::expected<int, std::string> open_private_append(const std::filesystem::path& path);

// Writes all of `size` bytes, going on after short writes and interruptions; false on an error
// (errno tells which).
bool write_all(int fd, const void* data, std::size_t size);

// The whole content of a file. Error: the system's text.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

}  // namespace vost::platform
