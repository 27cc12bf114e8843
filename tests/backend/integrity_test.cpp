// The API service executable against the build-time digests, and the build step that records
// them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "backend/integrity/sidecar_integrity.hpp"
#include "support/files.hpp"

namespace vost::sidecar {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// sha256sum of tests/data/integrity/fake-api.
constexpr const char* kFixtureDigest =
    "5223029f1d979c1693be31692bdad3fb836ac3cba30fbfd1f33d886816239903";

using vost::testing::read_file;

// gtest builds a new fixture for each test, so each one works on its own copy of the fake
// executable in its own folder. A test may damage that copy without touching the source data.
class Integrity : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place with a unique suffix, so the pattern
        // has to be a writable string rather than a temporary or a literal.
        std::string pattern = (fs::temp_directory_path() / "vost-integrity-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        exe = dir / "brenvika-api";
        fs::copy_file(fs::path(VOST_TEST_DATA) / "integrity" / "fake-api", exe);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, exe;
};

TEST(DigestList, SplitTrimLowerAndDropEmptyItems) {
    EXPECT_THAT(parse_digest_list(" AB12 ,cd34,, \t,Ef\n"),
                ::testing::ElementsAre("ab12", "cd34", "ef"));
    EXPECT_TRUE(parse_digest_list("").empty());
    EXPECT_TRUE(parse_digest_list(" , ,, ").empty());
    // The bytes cover the usual hex mistakes: 0x00 and 0x0f must keep their leading zero, and 0xa0
    // and 0xff must not be sign-extended into longer text.
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(hex_lower(bytes), "000fa0ff");
}

TEST_F(Integrity, AMatchingFileMayStartHoweverTheListIsWritten) {
    ASSERT_EQ(*file_sha256_hex(exe), kFixtureDigest);
    std::string upper = kFixtureDigest;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char first.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The last list puts a digest that does not match first, so one match at any position has to
    // be enough.
    for (const std::string& list :
         {std::string(kFixtureDigest), upper, upper + ",", "  " + upper + "  ",
          std::string(64, '0') + ", " + kFixtureDigest}) {
        auto verdict = verify_sidecar_integrity(exe, list);
        // The streamed text is evaluated on failure alone, so error() is not called on a verdict
        // that holds success.
        EXPECT_TRUE(verdict) << list << ": " << verdict.error();
    }
}

TEST_F(Integrity, OneChangedByteRefusesTheStart) {
    std::string content = read_file(exe);
    // Flipping the lowest bit changes the byte whatever its value and keeps the file's length, so
    // a size comparison could not notice the difference.
    content[content.size() / 2] ^= 0x01;
    // The temporary stream is flushed and closed at the end of this statement, before the check
    // reads the file.
    std::ofstream(exe, std::ios::binary | std::ios::trunc) << content;
    auto verdict = verify_sidecar_integrity(exe, kFixtureDigest);
    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error(),
              "API sidecar integrity check failed: " + exe.string() +
                  " does not match the build-time hash. The installation is damaged or modified; "
                  "reinstall Brenvika.");
}

TEST_F(Integrity, AnEmptyListSkipsTheCheckWithANote) {
    for (const char* list : {"", " , ,"}) {
        ::testing::internal::CaptureStderr();
        // The file does not exist, so success shows that the list is judged before the file is
        // opened.
        auto verdict = verify_sidecar_integrity(dir / "missing", list);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(verdict);
        EXPECT_EQ(
            err,
            "[vost] sidecar integrity: no build-time hash embedded — check skipped (dev build)\n");
    }
}

TEST_F(Integrity, AnUnreadableFileFailsBeforeAnyComparison) {
    auto missing = verify_sidecar_integrity(dir / "missing", kFixtureDigest);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "cannot read sidecar " + (dir / "missing").string() + ": No such file or directory");
    auto directory = verify_sidecar_integrity(dir, kFixtureDigest);
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error(), "cannot read sidecar " + dir.string() + ": Is a directory");
}

// Runs the build script in a separate cmake process and returns the digest text it wrote. The -D
// definitions come before -P, as cmake requires for a script to see them.
std::string run_digest_step(const fs::path& input, const fs::path& output) {
    std::string command = std::string("'") + VOST_CMAKE_COMMAND + "' -DINPUT='" + input.string() +
                          "' -DOUTPUT='" + output.string() + "' -P '" + VOST_DIGEST_SCRIPT + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::smatch m;
    std::string text = read_file(output);
    EXPECT_TRUE(
        std::regex_search(text, m, std::regex("vost_sidecar_digests\\[\\] = \"([0-9a-f]*)\";")))
        << text;
    return m.size() > 1 ? m[1].str() : "<none>";
}

TEST_F(Integrity, TheBuildStepRecordsTheDigestOfAnyFile) {
    EXPECT_EQ(run_digest_step(exe, dir / "digests.cpp"), kFixtureDigest);
    EXPECT_TRUE(verify_sidecar_integrity(exe, run_digest_step(exe, dir / "digests.cpp")));
    EXPECT_EQ(run_digest_step("", dir / "empty.cpp"), "");
}

TEST(BuildTimeList, HoldsTheDigestOfTheBrenvikaApiThisBuildMade) {
    const std::string built = VOST_BUILT_SIDECAR;
    if (built.empty()) {
        // A build without the API service embeds no list, and the check is skipped.
        EXPECT_EQ(build_time_digests(), "");
        return;
    }
    // The digest is computed again from the built executable at run time, so a list recorded from
    // an older build of it would fail here.
    auto digest = file_sha256_hex(built);
    ASSERT_TRUE(digest) << digest.error();
    EXPECT_EQ(build_time_digests(), *digest);
    EXPECT_TRUE(verify_sidecar_integrity(built));
}

}  // namespace
}  // namespace vost::sidecar
