// Modes of the files the program writes: the user's keep the umask or their old mode, the
// program's own are owner-only from the first byte.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <fmt/format.h>

#include "platform/files.hpp"

namespace vost::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory and starts it under umask 022. The umask belongs to the whole
// process, so the old value is saved and put back, or later tests in the same binary would inherit
// whatever a case set last.
class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string that lives through the call.
        std::string pattern = (fs::temp_directory_path() / "vost-files-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        saved_umask = ::umask(022);
    }
    void TearDown() override {
        ::umask(saved_umask);
        fs::remove_all(dir);
    }
    static mode_t mode_of(const fs::path& path) {
        // stat follows symbolic links, so a link reports the mode of the file it points to.
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // st_mode also holds the file type. The mask keeps the permission bits with setuid, setgid
        // and sticky, so a regular file's 0100644 compares as 0644.
        return st.st_mode & 07777;
    }
    // A failed read comes back as its error text in angle brackets, so the comparison fails with
    // the reason shown instead of dereferencing an empty result.
    static std::string text_of(const fs::path& path) {
        auto text = read_file(path);
        return text ? *text : "<" + text.error() + ">";
    }

    fs::path dir;
    mode_t saved_umask = 022;
};

TEST_F(Files, ReplacingKeepsTheUmaskTheOldModeAndTheLink) {
    struct Case {
        const char* what;
        mode_t umask;
        FileAccess access;
        std::optional<mode_t> existing;  // a file there before, with this mode
        bool through_link;
        mode_t expected;
    };
    // A new user file gets 0666 less the umask: 022 gives 0644 and 077 gives 0600. An existing one
    // keeps its mode even where the umask would forbid it, as 0640 under 077. Owner-only files end
    // at 0600 even with umask 000 over a 0644 file.
    const std::vector<Case> cases = {
        {"new user file, umask 022", 022, FileAccess::User, std::nullopt, false, 0644},
        {"new user file, umask 077", 077, FileAccess::User, std::nullopt, false, 0600},
        {"over a 0600 file, umask 022", 022, FileAccess::User, 0600, false, 0600},
        {"over a 0640 file, umask 077", 077, FileAccess::User, 0640, false, 0640},
        {"through a link to a 0600 file", 022, FileAccess::User, 0600, true, 0600},
        {"through a link to nothing yet", 077, FileAccess::User, std::nullopt, true, 0600},
        {"program state, umask 022", 022, FileAccess::OwnerOnly, std::nullopt, false, 0600},
        {"program state over a 0644 file", 000, FileAccess::OwnerOnly, 0644, false, 0600},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::umask(c.umask);
        const fs::path target = dir / fmt::format("target-{}.pdf", ++n);
        if (c.existing) {
            std::ofstream(target) << "old";
            // The stream creates the file under the case's umask, so the old mode is set
            // explicitly; chmod does not apply the umask.
            ASSERT_EQ(::chmod(target.c_str(), *c.existing), 0);
        }
        fs::path chosen = target;
        if (c.through_link) {
            chosen = dir / fmt::format("link-{}.pdf", n);
            // The link holds a bare file name, which resolves against the link's own directory.
            // Without an existing file it dangles, and the write has to create its target.
            fs::create_symlink(target.filename(), chosen);
        }
        auto written = replace_file(chosen, "new", c.access);
        ASSERT_TRUE(written) << written.error();
        // Read through the target, not the chosen path: had the link itself been replaced, the
        // target would still say "old" or be absent.
        EXPECT_EQ(text_of(target), "new");
        EXPECT_EQ(mode_of(target), c.expected);
        if (c.through_link)
            EXPECT_TRUE(fs::is_symlink(chosen));
    }
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_FALSE(entry.path().extension() == ".part") << entry.path();
}

TEST_F(Files, AFolderThatTakesNoNewFileIsNamed) {
    // A plain file stands where the folder should be (root passes any permission check).
    std::ofstream(dir / "not-a-folder") << "x";
    auto written = replace_file(dir / "not-a-folder" / "statement.pdf", "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), fmt::format("cannot create a file in the folder {}: Not a directory",
                                           (dir / "not-a-folder").string()));
}

// Starts from a folder and a log with looser modes, since creating with a strict mode alone would
// not tighten what is already there.
TEST_F(Files, PrivateFoldersAndLogsAreOwnerOnlyAlsoWhenTheyExisted) {
    const fs::path logs = dir / "state" / "logs";
    fs::create_directories(logs);
    ASSERT_EQ(::chmod(logs.c_str(), 0755), 0);
    std::ofstream(logs / "api.log") << "old line\n";
    ASSERT_EQ(::chmod((logs / "api.log").c_str(), 0644), 0);

    ASSERT_TRUE(make_private_dir(logs));
    EXPECT_EQ(mode_of(logs), 0700u);
    ASSERT_TRUE(make_private_dir(dir / "fresh" / "data"));
    EXPECT_EQ(mode_of(dir / "fresh" / "data"), 0700u);

    // api.log exists with mode 0644 and postgres.log does not, so one loop covers both tightening
    // and creating.
    for (const char* name : {"api.log", "postgres.log"}) {
        auto fd = open_private_append(logs / name);
        ASSERT_TRUE(fd) << fd.error();
        ASSERT_TRUE(write_all(*fd, "line\n", 5));
        ::close(*fd);
        EXPECT_EQ(mode_of(logs / name), 0600u) << name;
    }
    // The old line must survive, which shows that opening appends and does not truncate.
    EXPECT_EQ(text_of(logs / "api.log"), "old line\nline\n");
}

}  // namespace
}  // namespace vost::platform
