#pragma once
// PostgreSQL refuses to run as root, and the tests run as root in CI. Before the first test, a
// root process makes sure the unprivileged test user exists, hands it a private scratch
// directory (with a copy of the fixtures, since the checkout may be closed to other users) and
// then becomes that user for good. Any other user runs as itself.

#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <expected>
#include <filesystem>
#include <string>

namespace vost::testing {

inline constexpr const char* kTestUser = "vosttest";

struct Sandbox {
    std::filesystem::path base;      // private scratch directory of this process
    std::filesystem::path fixtures;  // copy of the fixture folder
};

inline std::expected<Sandbox, std::string> enter_unprivileged_sandbox(
    const std::filesystem::path& ensure_user_script, const std::filesystem::path& fixture_dir) {
    namespace fs = std::filesystem;
    const bool root = ::geteuid() == 0;
    if (root) {
        std::string command = "'" + ensure_user_script.string() + "' " + kTestUser;
        int rc = std::system(command.c_str());
        if (rc != 0)
            return std::unexpected(command + " failed");
    }

    std::string pattern = (fs::temp_directory_path() / "vost-sandbox-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return std::unexpected(std::string("mkdtemp failed"));
    Sandbox sandbox{pattern, fs::path(pattern) / "fixtures"};
    std::error_code ec;
    fs::copy(fixture_dir, sandbox.fixtures, fs::copy_options::recursive, ec);
    if (ec)
        return std::unexpected("cannot copy the fixtures: " + ec.message());
    if (!root)
        return sandbox;

    const passwd* pw = ::getpwnam(kTestUser);
    if (!pw)
        return std::unexpected(std::string("no user ") + kTestUser);
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    if (::lchown(sandbox.base.c_str(), uid, gid) != 0)
        return std::unexpected(std::string("chown failed"));
    for (auto it = fs::recursive_directory_iterator(sandbox.base, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (::lchown(it->path().c_str(), uid, gid) != 0)
            return std::unexpected(std::string("chown failed"));
    if (ec)
        return std::unexpected("cannot walk the sandbox: " + ec.message());

    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
        return std::unexpected(std::string("cannot switch to ") + kTestUser);
    if (::geteuid() != uid || ::setuid(0) == 0)
        return std::unexpected(std::string("the switch did not hold"));
    if (::chdir(sandbox.base.c_str()) != 0)
        return std::unexpected(std::string("chdir failed"));
    return sandbox;
}

}  // namespace vost::testing
