/*
 * Covers the decision whether a feed offers an update. parse_version gives versions an order,
 * rfc3339 filters dates, and read_feed combines both: it compares the feed's version with the
 * running one and, for a newer one, picks the package of the given platform. Its result has two
 * layers, an error for a feed that cannot be used and an empty optional when there is nothing
 * newer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/update/feed.hpp"
#include "shell/update/version.hpp"

namespace {

using namespace vost::update;
using ::testing::HasSubstr;

TEST(VersionTest, OrdersBySemanticVersionPrecedence) {
    // Each version ranks strictly above the one before it.
    const std::vector<std::string> ascending = {
        "0.2.9",         "0.2.10",           "0.2.61",     "0.3.0-alpha",
        "0.3.0-alpha.1", "0.3.0-alpha.beta", "0.3.0-beta", "0.3.0-beta.2",
        "0.3.0-beta.11", "0.3.0-rc.1",       "0.3.0",      "1.0.0",
        "10.0.0",
    };
    // Neighbours are enough, since the order carries over to pairs further apart. Numbers compare
    // as numbers, so 0.2.9 is below 0.2.10, and a pre-release ranks below its release.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        auto low = parse_version(ascending[i]).value();
        auto high = parse_version(ascending[i + 1]).value();
        EXPECT_LT(low, high) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(high, low);
    }
    // A leading "v" and the build part after "+" do not count.
    EXPECT_EQ(parse_version("v1.2.3+build.7").value(), parse_version("1.2.3").value());
}

TEST(VersionTest, RefusesWhatIsNotAVersion) {
    // Numbers may not start with a zero, in the pre-release part either. The last text is above
    // what 64 bits hold and has to be refused, not wrapped round.
    for (const char* text :
         {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+",
          "1.2.3-a..b", " 1.2.3", "1.2.3 ", "99999999999999999999.0.0"})
        EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
}

TEST(FeedTest, Rfc3339DatesAreKeptAndAnythingElseIsDropped) {
    struct Case {
        const char* in;
        const char* out;  // null: not RFC 3339
    };
    // 2024 is a leap year and 2025 is not, so February 29 passes just once. Second 60 is allowed
    // for leap seconds. Lower-case "t" and "z" come back as capitals; the rest of an accepted date
    // is unchanged.
    const std::vector<Case> cases = {
        {"2025-06-01T10:20:30Z", "2025-06-01T10:20:30Z"},
        {"2025-06-01t10:20:30.125z", "2025-06-01T10:20:30.125Z"},
        {"2024-02-29T23:59:60+03:00", "2024-02-29T23:59:60+03:00"},
        {"2025-02-29T10:00:00Z", nullptr},
        {"2025-06-01 10:20:30Z", nullptr},
        {"2025-06-01T10:20:30", nullptr},
        {"2025-06-01T24:00:00Z", nullptr},
        {"2025-06-01T10:20:30.Z", nullptr},
        {"2025-06-01T10:20:30+0300", nullptr},
        {"2025-06-01", nullptr},
        {"June 1, 2025", nullptr},
    };
    for (const auto& c : cases) {
        auto got = rfc3339(c.in);
        if (c.out) {
            ASSERT_TRUE(got) << c.in;
            EXPECT_EQ(*got, c.out);
        } else {
            EXPECT_FALSE(got) << c.in;
        }
    }
}

TEST(FeedTest, OffersANewerReleaseForThisPlatformOnly) {
    auto running = parse_version("0.2.61").value();
    const std::string package =
        R"("packages": {"linux-x86_64": {"url": "https://h/p.tar.gz", "signature": "sig"}})";
    struct Case {
        const char* what;
        std::string feed;
        const char* error;  // empty: read
        bool offered;
    };
    // The versions are compared before the packages are looked at: the same version without any
    // "packages" and an older one with none inside are read without error and offer nothing. A
    // missing package, url or signature is an error only for a newer version.
    const std::vector<Case> cases = {
        {"newer",
         R"({"version": "0.2.62", "body": "notes", "date": "2025-06-01T10:00:00Z", )" + package +
             "}",
         "", true},
        {"same version", R"({"version": "0.2.61"})", "", false},
        {"older version", R"({"version": "0.2.60", "packages": {}})", "", false},
        {"newer without notes or date", R"({"version": "v0.3.0", )" + package + "}", "", true},
        {"no package for this platform",
         R"({"version": "0.2.62", "packages": {"linux-aarch64": {"url": "https://h/p", "signature": "s"}}})",
         "no package for linux-x86_64", false},
        {"no url", R"({"version": "0.2.62", "packages": {"linux-x86_64": {"signature": "s"}}})",
         "has no url", false},
        {"no signature",
         R"({"version": "0.2.62", "packages": {"linux-x86_64": {"url": "https://h/p"}}})",
         "has no signature", false},
        {"no version", R"({"packages": {}})", "no version", false},
        {"bad version", R"({"version": "latest"})", "invalid version", false},
        {"body not text", R"({"version": "0.2.62", "body": 5, )" + package + "}",
         "body is not a text", false},
        {"not an object", R"(["0.2.62"])", "not a JSON object", false},
        {"not JSON", "<html>", "not a JSON object", false},
    };
    for (const auto& c : cases) {
        auto release = read_feed(c.feed, running, "linux-x86_64");
        // An empty error text marks a feed that must be read.
        if (*c.error) {
            ASSERT_FALSE(release) << c.what;
            EXPECT_THAT(release.error(), HasSubstr(c.error)) << c.what;
            continue;
        }
        ASSERT_TRUE(release) << c.what << ": " << release.error();
        // The outer result says that the feed was readable, the inner optional whether it holds an
        // offer.
        EXPECT_EQ(release->has_value(), c.offered) << c.what;
    }
    // Indexes 0 and 3 refer to the order of the table above: the full release and the one without
    // notes or date.
    auto full = read_feed(cases[0].feed, running, "linux-x86_64").value().value();
    EXPECT_EQ(full.version, "0.2.62");
    EXPECT_EQ(full.body, "notes");
    EXPECT_EQ(full.date, "2025-06-01T10:00:00Z");
    EXPECT_EQ(full.url, "https://h/p.tar.gz");
    EXPECT_EQ(full.signature, "sig");
    auto bare = read_feed(cases[3].feed, running, "linux-x86_64").value().value();
    EXPECT_EQ(bare.body, std::nullopt);
    EXPECT_EQ(bare.date, std::nullopt);
    // A bad date is dropped and the release stays on offer, whereas a body that is not text
    // refuses the whole feed.
    auto bad_date = read_feed(R"({"version": "0.2.62", "date": "yesterday", )" + package + "}",
                              running, "linux-x86_64");
    EXPECT_EQ(bad_date.value().value().date, std::nullopt);
}

}  // namespace
