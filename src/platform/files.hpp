#pragma once
// Files that must never be seen half-written.

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace vost::platform {

// Writes `bytes` to a new file beside `path` (created with `mode`, never through a link), syncs
// it, renames it over `path` and syncs the folder: readers see the old content or the new, never
// a part, and a file made owner-only is so from its first byte. Error: the system's text.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes, mode_t mode = 0666);

// Writes all of `size` bytes, going on after short writes and interruptions; false on an error
// (errno tells which).
bool write_all(int fd, const void* data, std::size_t size);

// The whole content of a file. Error: the system's text.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

}  // namespace vost::platform
