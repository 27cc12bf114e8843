/*
 * Tests the replacement of an installed folder by a package. install_target_of works out the
 * folder from the program's path, install_package unpacks and checks the archive and swaps it in,
 * and unpack_package is also tried alone with archives made to fail. The fixture builds a fresh
 * installation of 0.2.61 for each test. The work folder has to exist before install_package is
 * called, so these tests create it themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/update/package.hpp"
#include "support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vost::update;
using ::testing::HasSubstr;
using vost::testing::make_install_folder;
using vost::testing::make_package;
using vost::testing::read_file;
using vost::testing::run;
using vost::testing::TempDir;
using vost::testing::write_file;

class PackageTest : public ::testing::Test {
  protected:
    // Members are initialised in the order of declaration, and each one below uses those before
    // it, so the order must stay.
    TempDir dir;
    fs::path root = dir / "apps/Brenvika";
    fs::path program = make_install_folder(root, "0.2.61", "old program");
    InstallTarget target = install_target_of(program, "vost-desktop").value();
};

TEST_F(PackageTest, TheInstallFolderIsAboveBinAndNamesThisProgram) {
    EXPECT_EQ(target.root, root);
    EXPECT_EQ(target.program, fs::path("bin/vost-desktop"));
    // The work folder is a hidden sibling of the install folder. Under the same parent, a finished
    // folder can normally be moved into place by a rename, which does not work across file
    // systems.
    EXPECT_EQ(target.work_dir(), dir / "apps/.Brenvika.update");

    write_file(dir / "build/src/vost-desktop", "x");
    write_file(dir / "other/vost-install.json", R"({"package": "other-app", "version": "1.0.0"})");
    write_file(dir / "other/bin/vost-desktop", "x");
    write_file(dir / "plain/bin/vost-desktop", "x");
    write_file(dir / "garbled/vost-install.json", "{");
    write_file(dir / "garbled/bin/vost-desktop", "x");
    struct Case {
        fs::path program;
        const char* error;
    };
    // Each program path breaks one condition: its folder is not "bin", the marker file names
    // another package, is absent, or is not JSON. For "/bin/vost-desktop" the folder above would
    // be the file system root, which is refused as an install folder.
    const std::vector<Case> cases = {
        {dir / "build/src/vost-desktop", "not in the bin folder"},
        {dir / "other/bin/vost-desktop", "holds other-app, not vost-desktop"},
        {dir / "plain/bin/vost-desktop", "has no vost-install.json"},
        {dir / "garbled/bin/vost-desktop", "is not readable"},
        {"/bin/vost-desktop", "not in the bin folder"},
    };
    for (const auto& c : cases) {
        auto found = install_target_of(c.program, "vost-desktop");
        ASSERT_FALSE(found) << c.program;
        EXPECT_THAT(found.error(), HasSubstr(c.error)) << c.program;
    }
}

TEST_F(PackageTest, InstallingSwapsInTheNewFolderWhole) {
    // A file the new package lacks; it shows whether the folder is replaced or merely written
    // over.
    write_file(root / "share/vost-desktop/only-in-old.txt", "old");
    // Mode 0750 differs from the usual 0755, so the check at the end can tell that the new folder
    // took over the old one's permissions.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    auto package = make_package(dir.path(), "new", "0.2.62", "new program");
    // create_directory returns false for a folder that exists, so this also shows that finding the
    // target did not make it.
    ASSERT_TRUE(fs::create_directory(target.work_dir()));

    auto installed = install_package(target, package, "vost-desktop", "0.2.62");
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(program), "new program");
    // 0755, while the install folder itself keeps 0750: the old mode is carried over for the top
    // folder and not for the program.
    EXPECT_TRUE(fs::status(program).permissions() ==
                (fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                 fs::perms::others_read | fs::perms::others_exec));
    EXPECT_THAT(read_file(root / "vost-install.json"), HasSubstr("0.2.62"));
    EXPECT_EQ(read_file(root / "share/vost-desktop/notes.txt"), "version 0.2.62\n");
    EXPECT_FALSE(fs::exists(root / "share/vost-desktop/only-in-old.txt"));
    EXPECT_EQ(fs::status(root).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // The old version is gone from the staging folder.
    EXPECT_TRUE(fs::is_empty(target.work_dir()));
}

TEST_F(PackageTest, APackageThatDoesNotFitLeavesTheOldVersionInPlace) {
    auto make_without_program = [&] {
        // The marker file is correct, so this package passes the check of name and version and
        // fails on the missing program.
        write_file(dir / "noprog.d/vost-install.json",
                   R"({"package": "vost-desktop", "version": "0.2.62"})");
        run({"tar", "-czf", dir / "noprog.tar.gz", "-C", dir / "noprog.d", "."});
        return dir / "noprog.tar.gz";
    };
    auto make_not_executable = [&] {
        auto p = make_package(dir.path(), "noexec", "0.2.62", "new");
        // Unpacks the good package, takes the execute bits off the program and packs it again
        // under the same name, so the mode is the one difference.
        run({"sh", "-c",
             "mkdir -p " + (dir / "noexec.d").string() + " && tar -xzf " + p.string() + " -C " +
                 (dir / "noexec.d").string() + " && chmod a-x " +
                 (dir / "noexec.d/bin/vost-desktop").string() + " && tar -czf " + p.string() +
                 " -C " + (dir / "noexec.d").string() + " ."});
        return p;
    };
    write_file(dir / "garbage.tar.gz", "this is not a package");
    struct Case {
        const char* what;
        fs::path package;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"older version inside", make_package(dir.path(), "older", "0.2.60", "new"),
         "holds vost-desktop 0.2.60, not vost-desktop 0.2.62"},
        {"another program", make_package(dir.path(), "other", "0.2.62", "new", "other-app"),
         "holds other-app 0.2.62"},
        {"no program", make_without_program(), "no program bin/vost-desktop"},
        {"program not executable", make_not_executable(), "no program bin/vost-desktop"},
        {"not a tar", dir / "garbage.tar.gz", "damaged"},
    };
    ASSERT_TRUE(fs::create_directory(target.work_dir()));
    // All cases share one work folder, so what a refused package leaves there must not change the
    // outcome of the next.
    for (const auto& c : cases) {
        auto installed = install_package(target, c.package, "vost-desktop", "0.2.62");
        ASSERT_FALSE(installed) << c.what;
        EXPECT_THAT(installed.error(), HasSubstr(c.error)) << c.what;
        // Program and marker file are checked together, because a swap that stopped half way could
        // leave them at different versions.
        EXPECT_EQ(read_file(program), "old program") << c.what;
        EXPECT_THAT(read_file(root / "vost-install.json"), HasSubstr("0.2.61")) << c.what;
    }
}

TEST_F(PackageTest, UnpackingWritesNothingOutsideItsFolder) {
    fs::path outside = dir / "outside";
    fs::create_directories(outside);
    write_file(dir / "src/inner/file.txt", "x");
    write_file(dir / "escape.txt", "escaped");
    fs::create_directories(dir / "links");
    // The link goes into one archive together with a file below "link/". Unpacked in that order, a
    // writer that follows the link would put planted.txt into "outside".
    fs::create_symlink(outside, dir / "links/link");
    write_file(dir / "through/link/planted.txt", "planted");
    ASSERT_EQ(run({"mkfifo", dir / "src/fifo"}), 0);

    auto tgz = [&](const std::string& name, const std::string& script) {
        fs::path archive = dir / name;
        // EXPECT and not ASSERT, since ASSERT returns without a value and this lambda returns a
        // path. The scripts run inside the test folder, so their names are relative to it.
        EXPECT_EQ(run({"sh", "-c", "cd " + dir.path().string() + " && " + script}), 0) << name;
        return archive;
    };
    struct Case {
        const char* what;
        fs::path archive;
        const char* error;
    };
    // -P makes tar keep leading slashes and ".." parts that it would strip otherwise. The archive
    // with the link is built in two steps because tar -r cannot append to a compressed file, so
    // gzip comes last. An archive holding just "." counts as empty.
    const std::vector<Case> cases = {
        {"a name with ..",
         tgz("dotdot.tgz", "tar -P -czf dotdot.tgz -C src/inner ../../escape.txt"),
         "leaves the folder"},
        {"an absolute name",
         tgz("absolute.tgz", "tar -P -czf absolute.tgz " + (dir / "escape.txt").string()),
         "absolute entry"},
        {"a file through a link",
         tgz("through.tgz",
             "tar -cf through.tar -C links link && tar -rf through.tar -C through link/planted.txt "
             "&& gzip -c through.tar > through.tgz"),
         "link/planted.txt"},
        {"a named pipe", tgz("fifo.tgz", "tar -czf fifo.tgz -C src fifo"),
         "not a file, folder or link"},
        {"a cut archive",
         tgz("cut.tgz", "tar -czf whole.tgz -C src inner && head -c 60 whole.tgz > cut.tgz"),
         "damaged"},
        {"an empty archive",
         tgz("empty.tgz", "mkdir -p nothing && tar -czf empty.tgz -C nothing ."), "empty"},
    };
    for (const auto& c : cases) {
        // A folder of its own for each archive, so leftovers of one case cannot affect another.
        fs::path into = dir / (std::string("into-") + c.archive.filename().string());
        fs::create_directories(into);
        auto unpacked = unpack_package(c.archive, into);
        ASSERT_FALSE(unpacked) << c.what;
        EXPECT_THAT(unpacked.error(), HasSubstr(c.error)) << c.what;
        EXPECT_TRUE(fs::is_empty(outside)) << c.what;
    }
    EXPECT_EQ(read_file(dir / "escape.txt"), "escaped");
}

TEST_F(PackageTest, LinksInsideThePackageAreKept) {
    write_file(dir / "linked.d/bin/real", "program");
    // The link's text is relative and has to come back exactly as "real", not resolved to a path
    // in the source folder.
    fs::create_symlink("real", dir / "linked.d/bin/alias");
    ASSERT_EQ(run({"ln", dir / "linked.d/bin/real", dir / "linked.d/bin/hard"}), 0);
    ASSERT_EQ(run({"tar", "-czf", dir / "linked.tgz", "-C", dir / "linked.d", "."}), 0);
    fs::create_directories(dir / "linked.out");
    auto unpacked = unpack_package(dir / "linked.tgz", dir / "linked.out");
    ASSERT_TRUE(unpacked) << unpacked.error();
    EXPECT_EQ(fs::read_symlink(dir / "linked.out/bin/alias"), "real");
    EXPECT_EQ(read_file(dir / "linked.out/bin/hard"), "program");
    // Two names share the file, "real" and "hard"; the symbolic link does not count. Had "hard"
    // been unpacked as a copy, its content would match but the count would be 1.
    EXPECT_EQ(fs::hard_link_count(dir / "linked.out/bin/real"), 2u);
}

}  // namespace
