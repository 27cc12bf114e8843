// db.conf and DATABASE_URL: the file's exact layout, what reading accepts, the connection string.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <variant>

#include "backend/db_config.hpp"
#include "support/recording_frontend.hpp"
#include "support/scoped_env.hpp"
#include "util/base64.hpp"

namespace vost {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

DbConfig make(std::string user, std::string password, std::string host, std::uint16_t port,
              std::string name, bool legacy) {
    return DbConfig{std::move(user), std::move(password), std::move(host), port, std::move(name),
                    legacy};
}

struct Case {
    std::string input;
    std::variant<DbConfig, std::string> expected;  // a configuration or an error text
};

void expect_case(const Case& c, const std::expected<std::optional<DbConfig>, std::string>& got) {
    if (auto* config = std::get_if<DbConfig>(&c.expected)) {
        ASSERT_TRUE(got) << c.input << " -> " << got.error();
        ASSERT_TRUE(*got) << c.input;
        EXPECT_EQ(**got, *config) << c.input;
    } else {
        ASSERT_FALSE(got) << c.input;
        EXPECT_EQ(got.error(), std::get<std::string>(c.expected)) << c.input;
    }
}

TEST(DatabaseUrl, ParsesAsGivenWithoutDecoding) {
    const Case cases[] = {
        {"postgres://u:p@db.local/shop", make("u", "p", "db.local", 8893, "shop", false)},
        {"postgresql://u:p@h:6543/shop?sslmode=require&x=1",
         make("u", "p", "h", 6543, "shop", false)},
        {"postgresql://u:p@h:99999/shop", make("u", "p", "h", 8893, "shop", false)},
        {"postgresql://u:p@h:/shop", make("u", "p", "h", 8893, "shop", false)},
        {"postgresql://u:p@h:+5433/", make("u", "p", "h", 5433, "", false)},
        {"postgresql://u:p%40ss@h/shop", make("u", "p%40ss", "h", 8893, "shop", false)},
        {"postgresql://u:a:b@h/shop", make("u", "a:b", "h", 8893, "shop", false)},
        {"postgresql://u@h/shop", "DATABASE_URL parse error: DSN missing ':' in userinfo"},
        {"postgresql://u:p", "DATABASE_URL parse error: DSN missing '@'"},
        {"postgresql://u:p@h", "DATABASE_URL parse error: DSN missing database name"},
        {"mysql://u:p@h/shop",
         "DATABASE_URL parse error: DSN must start with postgresql:// or postgres://"},
        {"   ", "DATABASE_URL parse error: DSN must start with postgresql:// or postgres://"},
    };
    for (const auto& c : cases)
        expect_case(c, db_config::load_from(c.input, "/nonexistent/db.conf"));
}

TEST(DbConfFile, ReadingAcceptsMoreThanTheWriterProduces) {
    const std::string pw64 = base64_encode("s3cret şifre");
    const Case cases[] = {
        {"password=plain\n", make("vost", "plain", "127.0.0.1", 8893, "vost", true)},
        {"\r\n# comment\r\n  user = ali \r\n\r\npassword=x\r\nport = "
         "5433\r\nname=shop\r\nhost=h\r\n"
         "pw_source=random\r\nunknown=1\r\n",
         make("ali", "x", "h", 5433, "shop", false)},
        {"password=x\nport=abc\n", make("vost", "x", "127.0.0.1", 8893, "vost", true)},
        {"password=x\nport=+6000\nport=6001\n", make("vost", "x", "127.0.0.1", 6001, "vost", true)},
        {"pw_encoding=base64\npw_source=random\npassword=" + pw64 + "\n",
         make("vost", "s3cret şifre", "127.0.0.1", 8893, "vost", false)},
        {"password=" + pw64 + "\npw_encoding=BASE64\npw_source=Random\n",
         make("vost", pw64, "127.0.0.1", 8893, "vost", true)},
        {"no equals sign\n  # password=hidden\npassword=a=b\n",
         make("vost", "a=b", "127.0.0.1", 8893, "vost", true)},
        {"user=vost\n", "db.conf parse error: db.conf: password field is missing or empty"},
        {"password=\npw_encoding=base64\n",
         "db.conf parse error: db.conf: password field is missing or empty"},
        {"password=abc\npw_encoding=base64\n",
         "db.conf parse error: db.conf: password field is not valid base64: invalid length 3"},
        {"password=ab!d\npw_encoding=base64\n",
         "db.conf parse error: db.conf: password field is not valid base64: invalid character at "
         "offset 2"},
        {"password=YR==\npw_encoding=base64\n",
         "db.conf parse error: db.conf: password field is not valid base64: non-zero bits after "
         "the last byte"},
        {"password=/w==\npw_encoding=base64\n",
         "db.conf parse error: db.conf: decoded password is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        auto parsed = db_config::parse_file(c.input);
        expect_case(c, parsed ? std::expected<std::optional<DbConfig>, std::string>(*parsed)
                              : std::unexpected(parsed.error()));
    }
}

TEST(DbConfFile, ANewFileHasTheTwentyLinesAndThePasswordInBase64) {
    DbConfig config = db_config::new_config();
    std::string text = db_config::render_file(config);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_TRUE(text.ends_with("pw_source=random\npw_encoding=base64\n"));
    EXPECT_EQ(lines[0], "# Brenvika database configuration - do not delete");
    EXPECT_EQ(
        lines[6],
        "#   PowerShell:  [Text.Encoding]::ASCII.GetString([Convert]::FromBase64String('...'))");
    EXPECT_EQ(lines[7], "#   macOS/Linux: base64 -d");
    EXPECT_EQ(lines[12],
              "# Keep the `key=value` lines unspaced; the Windows installer parses them.");
    EXPECT_EQ(lines[13], "user=vost");
    ASSERT_THAT(lines[14], StartsWith("password="));
    EXPECT_EQ(lines[14].size(), 9u + 88u);
    EXPECT_TRUE(lines[14].ends_with("=="));
    EXPECT_EQ(lines[15], "host=127.0.0.1");
    EXPECT_EQ(lines[16], "port=8893");
    EXPECT_EQ(lines[17], "name=vost");

    auto back = db_config::parse_file(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, config);
}

TEST(DbConfFile, PasswordsAreTwoRandomVersion4Uuids) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string pw = db_config::generate_password();
        ASSERT_EQ(pw.size(), 64u);
        EXPECT_EQ(pw.find_first_not_of("0123456789abcdef"), std::string::npos) << pw;
        for (std::size_t half : {0u, 32u}) {
            EXPECT_EQ(pw[half + 12], '4') << pw;
            EXPECT_NE(std::string("89ab").find(pw[half + 16]), std::string::npos) << pw;
        }
        seen.insert(pw);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(ConnectionString, OnlyThePasswordIsEncodedAndTheLogFormHidesIt) {
    DbConfig config = make("vost", "p@ss/w:rd x~-._ş", "127.0.0.1", 8893, "vost", false);
    EXPECT_EQ(
        config.to_dsn(),
        "postgresql://vost:p%40ss%2Fw%3Ard%20x~-._%C5%9F@127.0.0.1:8893/vost?sslmode=disable");
    EXPECT_EQ(config.masked_dsn(), "postgresql://vost:***@127.0.0.1:8893/vost");
    // Parts read from DATABASE_URL arrive escaped; only the password was never decoded.
    auto from_url = db_config::parse_dsn("postgresql://user%40corp:p%40ss@db.lan:5432/my%2Ddb");
    ASSERT_TRUE(from_url);
    EXPECT_EQ(from_url->to_dsn(),
              "postgresql://user%40corp:p%2540ss@db.lan:5432/my%2Ddb?sslmode=disable");
}

class DbConfigWithApp : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vost-dbconf-XXXXXX").string();
        home = ::mkdtemp(pattern.data());
        data_home.emplace("XDG_DATA_HOME", home.string());
        url.emplace("DATABASE_URL", std::nullopt);
    }
    void TearDown() override {
        url.reset();
        data_home.reset();
        fs::remove_all(home);
    }
    fs::path app_dir() const { return home / testing::test_app_config().identifier; }

    fs::path home;
    std::optional<testing::ScopedEnv> data_home, url;
    platform::AppHandle app = platform::AppHandle::create(
        testing::test_app_config(), std::make_shared<testing::RecordingFrontend>());
};

TEST_F(DbConfigWithApp, NothingYetThenCreatedOwnerOnlyThenReadBack) {
    auto none = db_config::load(app);
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(*none);
    EXPECT_TRUE(fs::is_directory(app_dir()));

    mode_t old_mask = ::umask(0);  // owner-only must not depend on the mask
    auto created = db_config::create(app);
    ::umask(old_mask);
    ASSERT_TRUE(created) << created.error();
    struct stat st {};
    ASSERT_EQ(::stat((app_dir() / "db.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(db_config::config_file_display_path(app), (app_dir() / "db.conf").string());

    auto loaded = db_config::load(app);
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ(**loaded, *created);
    EXPECT_FALSE((*loaded)->legacy_shared_password);
}

TEST_F(DbConfigWithApp, WritingNarrowsAnExistingWiderFile) {
    fs::create_directories(app_dir());
    std::ofstream(app_dir() / "db.conf") << "old";
    fs::permissions(app_dir() / "db.conf", fs::perms(0644));
    ASSERT_TRUE(db_config::write_file(app_dir() / "db.conf", db_config::new_config()));
    EXPECT_EQ(fs::status(app_dir() / "db.conf").permissions() & fs::perms::all, fs::perms(0600));
}

TEST_F(DbConfigWithApp, DatabaseUrlReplacesTheFileUnlessEmptyOrNotText) {
    ASSERT_TRUE(db_config::create(app));
    struct UrlCase {
        const char* value;
        bool from_url;
        std::string error;
    };
    const UrlCase cases[] = {
        {"postgresql://env:pw@h:7000/envdb", true, ""},
        {"", false, ""},
        {"postgresql://env:\xff@h/db", false, ""},  // not valid UTF-8: the file is read
        {" ", true, "DATABASE_URL parse error: DSN must start with postgresql:// or postgres://"},
    };
    for (const auto& c : cases) {
        testing::ScopedEnv env("DATABASE_URL", std::string(c.value));
        auto loaded = db_config::load(app);
        if (!c.error.empty()) {
            ASSERT_FALSE(loaded) << c.value;
            EXPECT_EQ(loaded.error(), c.error);
            continue;
        }
        ASSERT_TRUE(loaded && *loaded) << c.value;
        EXPECT_EQ((*loaded)->user, c.from_url ? "env" : "vost") << c.value;
    }
}

TEST_F(DbConfigWithApp, AnAppDataDirThatCannotBeMadeIsReported) {
    std::ofstream(home / "blocker") << "a file where a directory should be";
    testing::ScopedEnv env("XDG_DATA_HOME", (home / "blocker").string());
    auto path = db_config::config_path(app);
    ASSERT_FALSE(path);
    EXPECT_THAT(path.error(), StartsWith("cannot create app data dir: "));
    EXPECT_THAT(db_config::load(app).error(), StartsWith("cannot create app data dir: "));
    EXPECT_THAT(db_config::create(app).error(), StartsWith("cannot create app data dir: "));
    EXPECT_EQ(db_config::config_file_display_path(app), "db.conf");
}

TEST_F(DbConfigWithApp, AnUnreadableFileIsAnErrorNotAMissingOne) {
    fs::create_directories(app_dir() / "db.conf");  // a directory: it exists but cannot be read
    auto loaded = db_config::load(app);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), "failed to read db.conf: Is a directory");
    fs::remove(app_dir() / "db.conf");
    std::ofstream(app_dir() / "db.conf") << "password=\xc3\n";
    EXPECT_THAT(db_config::load(app).error(), StartsWith("failed to read db.conf: "));
}

}  // namespace
}  // namespace vost
