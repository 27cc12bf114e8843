/*
 * Replaces an install folder with the content of a gzip-compressed tar package. install_target_of
 * finds that folder from the program's path; install_package then unpacks into a staging folder,
 * checks the manifest and the program there, flushes to disk and swaps the two folders. Until the
 * swap the installed folder is only read, so an earlier failure leaves the old version in place.
 * unpack_package works relative to open folder descriptors and takes entry names through
 * entry_name, split_path and open_parent. The folder named by work_dir has to exist before
 * install_package is called.
 */
#include "shell/update/package.hpp"

#include "platform/files.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/log.hpp"
#include "util/unique_fd.hpp"

namespace vost::update {
namespace fs = std::filesystem;
namespace {

struct ArchiveReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
// Reads errno, so it has to come before any call that may change it.
std::string errno_text() {
    return std::strerror(errno);
}

// A trailing slash yields an empty part, which is dropped like ".": "bin/./tool/" gives "bin" and
// "tool", so the last part is the entry's own name.
std::vector<std::string> split_path(std::string_view name) {
    std::vector<std::string> parts;
    for (const auto& part : fs::path(name))
        if (!part.empty() && part != ".")
            parts.push_back(part.string());
    return parts;
}

// The folder that holds the last of `parts`, reached from `root` without following a link and
// made where the package has no entry of its own for it.
std::expected<UniqueFd, std::string> open_parent(int root, const std::vector<std::string>& parts) {
    // A duplicate, so that closing `current` on the way down does not close the caller's root.
    // With a single part the loop does not run and this duplicate is the result.
    UniqueFd current(::dup(root));
    if (current.get() < 0)
        return std::unexpected(errno_text());
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // A name that exists already is accepted here; the openat below then fails if it is a file
        // or a link and not a folder.
        if (::mkdirat(current.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST)
            return std::unexpected(errno_text());
        UniqueFd next(::openat(current.get(), parts[i].c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0)
            return std::unexpected(fmt::format("{}: {}", parts[i], errno_text()));
        current = std::move(next);
    }
    return current;
}

// The manifest's package and version, or why it cannot be read.
std::expected<std::pair<std::string, std::string>, std::string> read_manifest(
    const fs::path& root) {
    fs::path path = root / kInstallManifest;
    struct stat info {};
    // lstat does not follow links, so a manifest that is itself a link counts as absent.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::unexpected(fmt::format("{} has no {}", root.string(), kInstallManifest));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON gives a discarded value. A file that cannot be opened or is
    // empty leaves empty text and ends up there too.
    auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    // The order of the tests matters: doc is not const, so doc["package"] would throw on an array
    // or a string and would add a null member for a missing key.
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("package") ||
        !doc["package"].is_string() || !doc.contains("version") || !doc["version"].is_string())
        return std::unexpected(
            fmt::format("{} in {} is not readable", kInstallManifest, root.string()));
    return std::make_pair(doc["package"].get<std::string>(), doc["version"].get<std::string>());
}

// A relative entry name that stays inside the folder, without "./" in front.
std::expected<std::string, std::string> entry_name(const char* raw) {
    if (!raw)
        return std::unexpected(std::string("an entry without a name"));
    std::string_view name = raw;
    // Comes before the test for a leading slash, because ".//etc" turns into "/etc" here and must
    // then be refused as absolute.
    while (name.starts_with("./"))
        name.remove_prefix(2);
    if (name.starts_with('/'))
        return std::unexpected(fmt::format("absolute entry {}", raw));
    // Compares whole parts, so "a..b" passes, while "a/../b" is refused even though it would end
    // up inside the folder.
    for (const auto& part : fs::path(name))
        if (part == "..")
            return std::unexpected(fmt::format("entry {} leaves the folder", raw));
    return std::string(name);
}

// syncfs writes out the whole file system the folder is on, including files in subfolders. fsync
// covers only the folder itself, which is what a rename inside it needs.
std::expected<void, std::string> sync_folder(const fs::path& path, bool whole_filesystem) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errno_text());
    int rc = whole_filesystem ? ::syncfs(fd) : ::fsync(fd);
    // Saved at once, as close may overwrite errno.
    int error = errno;
    ::close(fd);
    if (rc != 0)
        return std::unexpected(std::string(std::strerror(error)));
    return {};
}

// Puts `staged` where `root` is, in one step where the file system allows; afterwards `staged`
// holds the old version. When the two steps of the fallback fail half-way, `root` is put back.
std::expected<void, std::string> swap_folders(const fs::path& root, const fs::path& staged,
                                              const fs::path& previous) {
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return std::unexpected(fmt::format("cannot swap in the new version: {}", errno_text()));
    // From here until the next rename succeeds there is no folder at `root`, a gap that the
    // exchange above does not have.
    if (::rename(root.c_str(), previous.c_str()) != 0)
        return std::unexpected(fmt::format("cannot move the old version aside: {}", errno_text()));
    if (::rename(staged.c_str(), root.c_str()) != 0) {
        // Taken before the old version is moved back, since that rename may change errno.
        std::string error = errno_text();
        ::rename(previous.c_str(), root.c_str());
        return std::unexpected(fmt::format("cannot move the new version in: {}", error));
    }
    ::rename(previous.c_str(), staged.c_str());
    return {};
}

}  // namespace

// Lies next to the install folder, so that renames between the two normally stay on one file
// system, as rename requires: /opt/vost gives /opt/.vost.update.
fs::path InstallTarget::work_dir() const {
    return root.parent_path() / fmt::format(".{}.update", root.filename().string());
}

std::expected<InstallTarget, std::string> install_target_of(const fs::path& program_file,
                                                            std::string_view package_name) {
    fs::path bin = program_file.parent_path();
    // The last two tests refuse the relative "bin/vost", which names no install folder, and
    // "/bin/vost", whose install folder would be the file system root.
    if (bin.filename() != "bin" || !bin.has_parent_path() || bin.parent_path() == bin.root_path())
        return std::unexpected(
            fmt::format("{} is not in the bin folder of an install folder", program_file.string()));
    fs::path root = bin.parent_path();
    auto manifest = read_manifest(root);
    if (!manifest)
        return std::unexpected(fmt::format("not an install folder: {}", manifest.error()));
    if (manifest->first != package_name)
        return std::unexpected(
            fmt::format("{} holds {}, not {}", root.string(), manifest->first, package_name));
    return InstallTarget{root, fs::path("bin") / program_file.filename()};
}

// `into` has to exist. A failure leaves behind what was unpacked so far, which install_package
// clears on its next run. Owners and times recorded in the package are not applied.
std::expected<void, std::string> unpack_package(const fs::path& archive_path,
                                                const fs::path& into) {
    std::unique_ptr<archive, ArchiveReadDeleter> in(archive_read_new());
    if (!in)
        return std::unexpected(std::string("out of memory"));
    archive_read_support_filter_gzip(in.get());
    archive_read_support_format_tar(in.get());
    auto damaged = [&] {
        const char* text = archive_error_string(in.get());
        return std::unexpected(
            fmt::format("the package is damaged: {}", text ? text : "unknown error"));
    };
    if (archive_read_open_filename(in.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK)
        return damaged();
    UniqueFd root(::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0)
        return std::unexpected(fmt::format("cannot open {}: {}", into.string(), errno_text()));

    bool any = false;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        archive_entry* entry = nullptr;
        int rc = archive_read_next_header(in.get(), &entry);
        if (rc == ARCHIVE_EOF)
            break;
        // A libarchive warning is not ARCHIVE_OK either, so it ends the unpacking too.
        if (rc != ARCHIVE_OK)
            return damaged();
        auto name = entry_name(archive_entry_pathname(entry));
        if (!name)
            return std::unexpected(name.error());
        if (name->empty() || *name == ".")
            continue;  // the folder itself
        auto parts = split_path(*name);
        auto parent = open_parent(root.get(), parts);
        if (!parent)
            return std::unexpected(fmt::format("cannot unpack {}: {}", *name, parent.error()));
        // There is at least one part: entry_name took off any leading "./", and names that were
        // empty or "." have been skipped above.
        const std::string& leaf = parts.back();
        // Set-id bits are dropped; the file-creation mask applies.
        mode_t mode = archive_entry_perm(entry) & 0777;
        auto failed = [&](std::string_view what) {
            return std::unexpected(
                fmt::format("cannot unpack {}: {}: {}", *name, what, errno_text()));
        };

        // Tested before the type, so an entry with a hard link target is linked and not written as
        // a file. The target is named from the top of the package, like an entry, and must have
        // been unpacked earlier.
        if (const char* link = archive_entry_hardlink(entry)) {
            auto target = entry_name(link);
            if (!target)
                return std::unexpected(target.error());
            auto target_parts = split_path(*target);
            auto target_parent = open_parent(root.get(), target_parts);
            if (!target_parent)
                return std::unexpected(
                    fmt::format("cannot unpack {}: {}", *name, target_parent.error()));
            if (::linkat(target_parent->get(), target_parts.back().c_str(), parent->get(),
                         leaf.c_str(), 0) != 0)
                return failed("link");
        } else if (auto type = archive_entry_filetype(entry); type == AE_IFDIR) {
            // Adds full access for the owner so that later entries can be created inside: 0555 is
            // asked for as 0755. A folder that exists already keeps its mode.
            if (::mkdirat(parent->get(), leaf.c_str(), mode | 0700) != 0 && errno != EEXIST)
                return failed("folder");
        } else if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            // An entry that would have to pass through this link fails later, since open_parent
            // does not follow links.
            if (!target || ::symlinkat(target, parent->get(), leaf.c_str()) != 0)
                return failed("link");
        } else if (type == AE_IFREG) {
            // O_EXCL makes a second entry of the same name fail and not overwrite the first.
            UniqueFd file(::openat(parent->get(), leaf.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (file.get() < 0)
                return failed("file");
            for (;;) {
                la_ssize_t n = archive_read_data(in.get(), buffer.data(), buffer.size());
                if (n < 0)
                    return damaged();
                if (n == 0)
                    break;
                if (!platform::write_all(file.get(), buffer.data(), static_cast<std::size_t>(n)))
                    return failed("write");
            }
            // Closed by hand because some write errors show up only at close; release keeps the
            // UniqueFd from closing the descriptor again.
            if (::close(file.release()) != 0)
                return failed("write");
        } else {
            return std::unexpected(fmt::format("entry {} is not a file, folder or link", *name));
        }
        any = true;
    }
    if (!any)
        return std::unexpected(std::string("the package is empty"));
    return {};
}

std::expected<void, std::string> install_package(const InstallTarget& target,
                                                 const fs::path& archive,
                                                 std::string_view package_name,
                                                 std::string_view version) {
    fs::path work = target.work_dir();
    fs::path staged = work / "staged";
    std::error_code ec;
    // The error can be ignored here: create_directory returns false for a folder that is still
    // there, so a failed removal stops the install on the next line.
    fs::remove_all(staged, ec);
    if (!fs::create_directory(staged, ec) || ec)
        return std::unexpected(fmt::format("cannot make the staging folder: {}", ec.message()));

    if (auto unpacked = unpack_package(archive, staged); !unpacked)
        return unpacked;

    auto manifest = read_manifest(staged);
    if (!manifest)
        return std::unexpected(fmt::format("the package is incomplete: {}", manifest.error()));
    // The version is compared as text, so it has to be spelled exactly as the caller gives it:
    // "0.2.62" does not match "v0.2.62".
    if (manifest->first != package_name || manifest->second != version)
        return std::unexpected(fmt::format("the package holds {} {}, not {} {}", manifest->first,
                                           manifest->second, package_name, version));
    struct stat program {};
    // A link, or a file without the owner's execute bit, does not count as the program.
    // target.program has to be relative, because joining an absolute path would discard `staged`.
    if (::lstat((staged / target.program).c_str(), &program) != 0 || !S_ISREG(program.st_mode) ||
        !(program.st_mode & S_IXUSR))
        return std::unexpected(
            fmt::format("the package has no program {}", target.program.string()));

    // The new folder keeps the old one's permissions.
    struct stat root {};
    if (::stat(target.root.c_str(), &root) == 0)
        ::chmod(staged.c_str(), root.st_mode & 07777);
    // The files have to be on disk before the swap; otherwise a crash shortly after it could leave
    // the new folder in place with content missing.
    if (auto synced = sync_folder(staged, true); !synced)
        return std::unexpected(
            fmt::format("cannot write the new version to disk: {}", synced.error()));

    if (auto swapped = swap_folders(target.root, staged, work / "previous"); !swapped)
        return swapped;
    (void)sync_folder(target.root.parent_path(), false);

    // The old version is now in the staging folder; a leftover is removed by the next install.
    fs::remove_all(staged, ec);
    // The new version is already in place, so a failed clean-up is only logged and the install
    // still succeeds.
    if (ec)
        platform::log_warn("updater", "the old version stays in {}: {}", staged.string(),
                           ec.message());
    return {};
}

}  // namespace vost::update
