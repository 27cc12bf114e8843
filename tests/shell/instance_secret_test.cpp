/*
 * Checks how the two instance secrets are loaded or created, using real files in a folder of the
 * test's own. Each test prepares instance.key or leaves it out, calls load_or_create_in, and
 * compares the returned values with the bytes on disk, the first line being jwt_secret and the
 * second hmac_key. Content that is too short counts as damaged and is replaced, with the old file
 * kept; a file that cannot be read as text is an error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/log.hpp"
#include "shell/instance_secret.hpp"

namespace fs = std::filesystem;

namespace {

class InstanceSecretTest : public ::testing::Test {
  protected:
    // The process id and the test name keep test programs that run at the same time out of each
    // other's folder.
    fs::path dir = fs::temp_directory_path() /
                   ("vost-secret-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Built from dir, so it has to be declared after it.
    fs::path key = dir / "instance.key";

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the loader runs.
    void write(const std::string& content) { std::ofstream(key, std::ios::binary) << content; }
    std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string read() { return read(key); }
    // Every file beside instance.key with its content, removed once read.
    std::vector<std::pair<fs::path, std::string>> take_others() {
        // Files are removed after the walk, since deleting entries during it leaves open what the
        // iterator still reports. Removing them also lets the next case of a table start without
        // the copy from this one.
        std::vector<std::pair<fs::path, std::string>> others;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path() != key)
                others.emplace_back(entry.path(), read(entry.path()));
        for (const auto& other : others)
            fs::remove(other.first);
        return others;
    }
};

// The two sides of the limit: 32 characters are accepted, 31 are not.
const std::string k32(32, 'a');
const std::string k31(31, 'b');

}  // namespace

TEST_F(InstanceSecretTest, FirstStartWritesTwoNewSecretsOwnerOnly) {
    auto secrets = vost::load_or_create_in(dir);
    ASSERT_TRUE(secrets.has_value()) << secrets.error();
    const std::regex hex64("[0-9a-f]{64}");
    EXPECT_TRUE(std::regex_match(secrets->jwt_secret, hex64));
    EXPECT_TRUE(std::regex_match(secrets->hmac_key, hex64));
    EXPECT_NE(secrets->jwt_secret, secrets->hmac_key);
    EXPECT_EQ(read(), secrets->jwt_secret + "\n" + secrets->hmac_key + "\n");
    // Two secrets of 64 digits with a newline each: 2 * 65 = 130.
    EXPECT_EQ(fs::file_size(key), 130u);
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The second call finds the file and must return the stored values, not new ones.
    auto again = vost::load_or_create_in(dir);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->jwt_secret, secrets->jwt_secret);
    EXPECT_EQ(again->hmac_key, secrets->hmac_key);
}

TEST_F(InstanceSecretTest, StoredFilesAreKeptOrReplacedByTheirLines) {
    struct Case {
        std::string content;
        bool kept;
        std::string jwt, hmac;
    };
    // Spaces, tabs and carriage returns around a line are trimmed before it is measured and
    // returned, and lines after the second are ignored. An empty, short or absent second line
    // makes the whole file damaged.
    const Case cases[] = {
        {k32 + "\r\n" + k32 + "x\r\n", true, k32, k32 + "x"},
        {"  " + k32 + "\t\n" + k32 + "\n" + "third line\n", true, k32, k32},
        {k32 + "\n" + k32, true, k32, k32},  // no newline after the second line
        {k32 + "\n\n", false, "", ""},
        {k32 + "\n" + k31 + "\n", false, "", ""},
        {k32 + "\n", false, "", ""},
        {"", false, "", ""},
    };
    std::vector<std::string> warnings;
    // The sink writes into warnings by reference, so it is removed at the end of the test while
    // the list still exists.
    const int sink = vost::platform::add_log_sink([&](const vost::platform::LogRecord& record) {
        if (record.level == vost::platform::LogLevel::Warn)
            warnings.emplace_back(record.message);
    });
    const std::regex damaged_name(R"(instance\.key\.damaged-\d{8}T\d{6}Z)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        write(c.content);
        warnings.clear();
        auto secrets = vost::load_or_create_in(dir);
        ASSERT_TRUE(secrets.has_value()) << secrets.error();
        const auto others = take_others();
        if (c.kept) {
            EXPECT_EQ(secrets->jwt_secret, c.jwt);
            EXPECT_EQ(secrets->hmac_key, c.hmac);
            EXPECT_EQ(read(), c.content) << "an accepted file is not rewritten";
            EXPECT_TRUE(others.empty());
            EXPECT_TRUE(warnings.empty());
        } else {
            EXPECT_EQ(secrets->jwt_secret.size(), 64u);
            // The first line of several damaged files is a valid k32, yet it must not be reused.
            EXPECT_NE(secrets->jwt_secret, k32) << "both secrets are new";
            EXPECT_EQ(read(), secrets->jwt_secret + "\n" + secrets->hmac_key + "\n");
            // The damaged file is kept beside its replacement, and the log says where.
            ASSERT_EQ(others.size(), 1u);
            const auto& [kept, content] = others[0];
            EXPECT_TRUE(std::regex_match(kept.filename().string(), damaged_name)) << kept;
            EXPECT_EQ(content, c.content);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(kept.string()), std::string::npos) << warnings[0];
        }
    }
    vost::platform::remove_log_sink(sink);
}

TEST_F(InstanceSecretTest, AnUnreadableFileIsAnErrorAndLeftAlone) {
    fs::create_directory(key);  // root ignores file modes; a directory cannot be read as text
    auto secrets = vost::load_or_create_in(dir);
    ASSERT_FALSE(secrets.has_value());
    EXPECT_EQ(secrets.error(), "cannot read instance.key: Is a directory");
    EXPECT_TRUE(fs::is_directory(key));

    fs::remove(key);
    // Without the two invalid bytes both lines would be long enough, so the encoding is what
    // causes the error.
    write(k32 + "\xff\xfe\n" + k32 + "\n");
    secrets = vost::load_or_create_in(dir);
    ASSERT_FALSE(secrets.has_value());
    EXPECT_EQ(secrets.error(), "cannot read instance.key: stream did not contain valid UTF-8");
}

TEST_F(InstanceSecretTest, AnUncreatableDirectoryIsReported) {
    // A plain file as the parent makes creating the folder fail for root as well.
    std::ofstream(dir / "file") << "x";
    auto secrets = vost::load_or_create_in(dir / "file" / "sub");
    ASSERT_FALSE(secrets.has_value());
    EXPECT_TRUE(secrets.error().starts_with("cannot create app_data_dir: ")) << secrets.error();
}
