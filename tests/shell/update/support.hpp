/*
 * Builds real archives, signatures and install trees on disk for the updater to work on.
 * make_package writes a staging tree with write_file and lets tar pack it; the archive's path can
 * then go to MinisignKey::sign, which uses a key pair that generate made earlier. Both tools are
 * started by run, which reports failure as a nonzero result that its callers here turn into an
 * exception. The helpers share no state but the file system, so reusing a name within a folder
 * replaces the earlier files.
 */
#pragma once
// Helpers for the update tests: temporary folders, Debian's minisign and tar run as child
// processes, and update packages laid out as the installer expects them.

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "support/files.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace vost::testing {

namespace fs = std::filesystem;

inline void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// Runs a program (searched in PATH) with its output discarded; returns its exit status.
inline int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // posix_spawnp takes char* but does not modify the strings, hence the cast. The pointers stay
    // valid because args outlives the call.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With standard input on /dev/null, a tool that asks a question reads end of file instead of
    // blocking the test.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, and no child exists then, so there is nothing
    // to wait for.
    if (rc != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so EINTR tries again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A child killed by a signal has no exit status and counts as -1, so callers need only compare
    // with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string base64(const std::string& bytes) {
    if (sodium_init() < 0)
        throw std::runtime_error("sodium_init failed");
    // The macro counts the terminating NUL: 3 bytes give 4 characters plus 1, so out starts with 5
    // and is cut to 4 below.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

// A minisign key pair made by minisign itself, without a password.
struct MinisignKey {
    fs::path public_file;
    fs::path secret_file;

    static MinisignKey generate(const fs::path& dir, const std::string& name) {
        MinisignKey key{dir / (name + ".pub"), dir / (name + ".key")};
        // -f overwrites a pair of the same name, and -W asks for no password, which run could not
        // supply.
        if (run({"minisign", "-G", "-f", "-W", "-p", key.public_file, "-s", key.secret_file}) != 0)
            throw std::runtime_error("minisign -G failed");
        return key;
    }
    // The configured form: the key file, base64-encoded as a whole.
    std::string setting() const { return base64(read_file(public_file)); }

    // The signature file's text for `file`.
    std::string sign(const fs::path& file, const std::string& trusted_comment,
                     bool legacy = false) const {
        fs::path signature = file;
        // += extends the file name where / would add a path component: new.tar.gz becomes
        // new.tar.gz.minisig. Signing the same file again replaces that file, so the text is
        // returned for the caller to keep.
        signature += ".minisig";
        std::vector<std::string> args{"minisign", "-S", "-s",      secret_file, "-m",
                                      file,       "-x", signature, "-t",        trusted_comment};
        if (legacy)
            args.push_back("-l");
        if (run(args) != 0)
            throw std::runtime_error("minisign -S failed");
        return read_file(signature);
    }
};

// An update package: vost-install.json and bin/vost-desktop in a gzip-compressed tar.
inline fs::path make_package(const fs::path& dir, const std::string& name,
                             const std::string& version, const std::string& program,
                             const std::string& package = "vost-desktop") {
    fs::path staging = dir / (name + ".d");
    fs::remove_all(staging);
    write_file(staging / "vost-install.json",
               "{\"package\": \"" + package + "\", \"version\": \"" + version + "\"}\n");
    write_file(staging / "bin" / "vost-desktop", program);
    fs::permissions(staging / "bin" / "vost-desktop",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec);
    write_file(staging / "share" / "vost-desktop" / "notes.txt", "version " + version + "\n");
    fs::path archive = dir / (name + ".tar.gz");
    // -C with . stores the entries relative to staging, so bin/ is at the top of the archive.
    if (run({"tar", "-czf", archive, "-C", staging, "."}) != 0)
        throw std::runtime_error("tar failed");
    fs::remove_all(staging);
    return archive;
}

// An install folder as a package leaves it.
inline fs::path make_install_folder(const fs::path& root, const std::string& version,
                                    const std::string& program) {
    // Other files already under root stay, so a test that needs a fresh tree removes root first.
    write_file(root / "vost-install.json",
               "{\"package\": \"vost-desktop\", \"version\": \"" + version + "\"}\n");
    write_file(root / "bin" / "vost-desktop", program);
    fs::permissions(root / "bin" / "vost-desktop", fs::perms::owner_all);
    return root / "bin" / "vost-desktop";
}

}  // namespace vost::testing
