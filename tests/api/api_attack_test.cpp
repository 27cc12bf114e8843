// brenvika-api attacked as a page on another site, or a client on the shop's network, would:
// the real program with a Google stand-in and no mail provider, a real PostgreSQL cluster and
// real HTTP clients on loopback.

#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;
using vost::testing::ApiServer;

class Attacks : public ApiFixture {
  protected:
    static void SetUpTestSuite() {
        start_backend({{"GOOGLE_PROVIDER", "standin:{dir}/google.json"}});
    }
    static void TearDownTestSuite() { stop_backend(); }

    static Answer raw_post(const std::string& path, const std::string& body,
                           httplib::Headers headers) {
        httplib::Client client("127.0.0.1", backend_->api->port());
        client.set_read_timeout(30, 0);
        const auto type = headers.count("Content-Type") ? headers.find("Content-Type")->second
                                                        : std::string("text/plain");
        headers.erase("Content-Type");
        auto res = client.Post(("/api/v1" + path).c_str(), headers, body, type.c_str());
        Answer a;
        if (!res)
            return a;
        a.status = res->status;
        a.headers = res->headers;
        a.body = json::parse(res->body, nullptr, false);
        return a;
    }
};

// What a form or a "simple" fetch on another site can send, and what the app itself sends.
TEST_F(Attacks, CrossSiteRequestsAreRefusedBeforeAnyRoute) {
    struct Case {
        const char* what;
        std::optional<std::string> origin;
        std::string content_type;
        int status;
        std::string code;
    };
    const std::string evil = "https://evil.example";
    const std::vector<Case> cases = {
        {"form from another site", evil, "text/plain", 403, "ORIGIN_NOT_ALLOWED"},
        {"JSON from another site", evil, "application/json", 403, "ORIGIN_NOT_ALLOWED"},
        {"sandboxed frame", std::string("null"), "application/json", 403, "ORIGIN_NOT_ALLOWED"},
        {"origin that only starts like the app's", std::string("vost://localhost.evil"),
         "application/json", 403, "ORIGIN_NOT_ALLOWED"},
        {"app's origin, text body", kOrigin, "text/plain", 415, "UNSUPPORTED_MEDIA_TYPE"},
        {"app's origin, form body", kOrigin, "application/x-www-form-urlencoded", 415,
         "UNSUPPORTED_MEDIA_TYPE"},
        {"no origin, text body", std::nullopt, "text/plain;charset=UTF-8", 415,
         "UNSUPPORTED_MEDIA_TYPE"},
        {"no origin, JSON look-alike type", std::nullopt, "application/jsonp", 415,
         "UNSUPPORTED_MEDIA_TYPE"},
    };
    for (const auto& c : cases) {
        httplib::Headers headers{{"Content-Type", c.content_type}};
        if (c.origin)
            headers.emplace("Origin", *c.origin);
        const auto a =
            raw_post("/auth/register", company("ilk", "ilk@example.com").dump(), headers);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(a.code(), c.code) << c.what;
    }
    EXPECT_EQ(get("/auth/status").body["data"]["setup_required"], true);

    // The app's own origins and clients without one go on, with a charset or without.
    const auto from_app = raw_post("/auth/register", company("ilk", "ilk@example.com").dump(),
                                   {{"Origin", "https://vost.localhost"},
                                    {"Content-Type", "Application/JSON; charset=utf-8"}});
    ASSERT_EQ(from_app.status, 201) << from_app.body.dump();
    EXPECT_EQ(from_app.header("Access-Control-Allow-Origin"), "https://vost.localhost");
    EXPECT_EQ(raw_post("/auth/login", json{{"username", "ilk"}, {"password", kPassword}}.dump(),
                       {{"Content-Type", "application/json"}})
                  .status,
              200);
    // A bodiless request needs no type.
    EXPECT_EQ(
        call("POST", "/api/v1/auth/logout", std::nullopt,
             {{"Origin", kOrigin},
              {"Authorization", "Bearer " + from_app.body["data"]["token"].get<std::string>()}})
            .status,
        200);
}

// PostgreSQL refuses half a character: the platform name is cut before one, never through it.
TEST_F(Attacks, ThePlatformHeaderIsCutOnACharacter) {
    registered("kasa", "kasa@example.com");
    const std::string ascii31(31, 'p');
    for (const auto& platform : {ascii31 + "ş", ascii31 + "\xF0\x9F\x92\x8E",
                                 std::string("linux\xC3"), std::string("\xFF")}) {
        const auto a = post("/auth/login", {{"username", "kasa"}, {"password", kPassword}},
                            {{"X-Client-Platform", platform}});
        ASSERT_EQ(a.status, 200) << a.body.dump();
    }
    const auto stored = sql("SELECT client_platform FROM sessions ORDER BY created_at, id");
    std::vector<std::string> platforms;
    for (const auto& row : stored) {
        if (!row[0].is_null())
            platforms.push_back(row[0].as<std::string>());
    }
    EXPECT_NE(std::find(platforms.begin(), platforms.end(), ascii31), platforms.end());
    EXPECT_NE(std::find(platforms.begin(), platforms.end(), "linux"), platforms.end());
}

// Registering with somebody else's address gives no hold on that person's later Google sign-in:
// without mail nothing confirmed the address, so Google does not link to it.
TEST_F(Attacks, APreRegisteredAddressIsNotLinkedToGoogle) {
    const json squatter = registered("sahte", "kurban@gmail.com");
    std::ofstream(backend_->pg->dir() + "/google.json") << json{
        {"id_tokens",
         {{"kurban-google",
           {{"sub", "g-kurban"},
            {"email", "kurban@gmail.com"},
            {"email_verified", true}}}}}}.dump();

    const auto refused = post("/auth/google-login", {{"id_token", "kurban-google"}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.code(), "SOCIAL_LINK_EMAIL_UNVERIFIED");
    EXPECT_TRUE(sql("SELECT google_subject FROM users WHERE username = 'sahte'")[0][0].is_null());
    // Nothing can be confirmed without mail, so the squatter is not held at the notice either.
    const auto me = get("/auth/me", bearer(squatter["token"]));
    EXPECT_EQ(me.body["data"]["email_verified"], true);
    EXPECT_EQ(me.body["data"]["google_linked"], false);
}

// Attempts are checked and counted in one step before any password is looked at: sent all at
// once, only the limit's worth get that far.
TEST_F(Attacks, ParallelWrongPasswordsMeetTheLimit) {
    registered("hedef", "hedef@example.com");
    const auto all_at_once = [&](const std::vector<std::string>& passwords) {
        std::vector<int> statuses(passwords.size());
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < passwords.size(); ++i) {
            threads.emplace_back([&, i] {
                statuses[i] =
                    post("/auth/login", {{"username", "hedef"}, {"password", passwords[i]}}).status;
            });
        }
        for (auto& t : threads)
            t.join();
        return statuses;
    };

    const auto first = all_at_once(std::vector<std::string>(60, "Yanlis#Sifre1"));
    EXPECT_EQ(std::count(first.begin(), first.end(), 401), 5);
    EXPECT_EQ(std::count(first.begin(), first.end(), 429), 55);

    std::vector<std::string> with_right(59, "Yanlis#Sifre1");
    with_right.insert(with_right.begin() + 30, kPassword);
    const auto second = all_at_once(with_right);
    EXPECT_EQ(std::count(second.begin(), second.end(), 429), 60);
    EXPECT_EQ(sql("SELECT count(*) FROM sessions")[0][0].as<int>(), 1);  // the registration's
}

// The name and the address of one account are one count, and every service process on the
// database keeps it: failures spread over two processes lock the account on both.
TEST_F(Attacks, TwoProcessesShareOneCount) {
    registered("ortak", "ortak@example.com");
    auto options = backend_->options;
    options.port = vost::testing::free_port();
    options.log_path = backend_->pg->dir() + "/api-second.log";
    auto second = ApiServer::start(options);
    ASSERT_TRUE(second) << second.error();
    const auto attempt = [](int port, const std::string& name, const std::string& password) {
        return call_at(port, "POST", "/api/v1/auth/login",
                       json{{"username", name}, {"password", password}}.dump())
            .status;
    };
    const int a = backend_->api->port();
    const int b = (*second)->port();

    // A success in between starts the count again.
    EXPECT_EQ(attempt(a, "ortak", "Yanlis#1"), 401);
    EXPECT_EQ(attempt(b, "ortak", kPassword), 200);
    const std::vector<std::pair<int, std::string>> failures = {{a, "ortak"},
                                                               {b, "ORTAK@example.com"},
                                                               {a, "ortak@example.com"},
                                                               {b, " Ortak"},
                                                               {b, "ortak"}};
    for (const auto& [port, name] : failures)
        EXPECT_EQ(attempt(port, name, "Yanlis#1"), 401) << port << " " << name;
    for (const int port : {a, b}) {
        for (const auto* name : {"ortak", "ortak@example.com"})
            EXPECT_EQ(attempt(port, name, kPassword), 429) << port << " " << name;
    }
    // Other names are not touched.
    registered("baska", "baska@example.com");
    EXPECT_EQ(attempt(b, "baska", kPassword), 200);
}

// A small tmpfs owned by the database's user, unmounted (lazily: PostgreSQL may still hold its
// files) and removed at the end.
class SmallDisk {
  public:
    explicit SmallDisk(const std::string& path) : path_(path) {
        std::filesystem::create_directories(path_);
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=1m,mode=0700") == 0;
        const passwd* owner = getpwnam("vosttest");
        if (mounted_ && owner != nullptr)
            owned_ = chown(path_.c_str(), owner->pw_uid, owner->pw_gid) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            umount2(path_.c_str(), MNT_DETACH);
        std::filesystem::remove(path_);
    }
    bool ready() const { return mounted_ && owned_; }

  private:
    std::string path_;
    bool mounted_ = false;
    bool owned_ = false;
};

// The users' table on a tablespace whose disk is full: a registration is told so, not answered
// with an internal error, and goes through once there is room again.
TEST_F(Attacks, AFullDiskIsToldAsSuch) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    SmallDisk disk(backend_->pg->dir() + "/small-disk");
    ASSERT_TRUE(disk.ready());
    pqxx::connection conn(backend_->pg->dsn());
    pqxx::nontransaction admin(conn);
    admin.exec("CREATE TABLESPACE small LOCATION '" + backend_->pg->dir() + "/small-disk'");
    admin.exec("ALTER TABLE users SET TABLESPACE small");
    admin.exec("CREATE TABLE filler (b text) TABLESPACE small");
    EXPECT_THROW(admin.exec("INSERT INTO filler SELECT repeat(md5(g::text), 30) "
                            "FROM generate_series(1, 100000) AS g"),
                 pqxx::sql_error);

    const auto full = post("/auth/register", company("dolu", "dolu@example.com"));
    EXPECT_EQ(full.status, 507) << full.body.dump();
    EXPECT_EQ(full.code(), "STORAGE_FULL");
    EXPECT_EQ(get("/auth/status").body["data"]["setup_required"], true);

    admin.exec("DROP TABLE filler");
    EXPECT_EQ(post("/auth/register", company("dolu", "dolu@example.com")).status, 201);
    admin.exec("ALTER TABLE users SET TABLESPACE pg_default");
    admin.exec("DROP TABLESPACE small");
}

}  // namespace
