/*
 * Compares the bytes made by EscPosBuilder and build_test_page with expected ones. The page takes
 * its moment as an argument but prints local time, so tests that check the stamp fix the time zone
 * first through a guard object.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "printer/escpos.hpp"

using vost::printer::escpos::build_test_page;
using vost::printer::escpos::Bytes;
using vost::printer::escpos::EscPosBuilder;
using vost::printer::escpos::TestPage;

namespace {

// Runs with the machine's time zone set to `zone`, restoring it afterwards.
class TimeZone {
  public:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. tzset
    // makes the C library take up the change.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    // Empty means TZ was not set, which differs from an empty value, so the destructor unsets it
    // in that case.
    std::optional<std::string> old_;
};

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// 2025-03-07 11:05:30 UTC
const auto kMoment = std::chrono::system_clock::from_time_t(1741345530);

// Counts the characters between ESC a 0 and the next line feed. The length 3 is given explicitly
// because the sequence ends in a zero byte, which would cut a plain C string short.
std::size_t count_dashes_line(const Bytes& page) {
    std::string text(page.begin(), page.end());
    auto start = text.find("\x1b\x61\x00", 0, 3) + 3;
    return text.find('\n', start) - start;
}

}  // namespace

TEST(EscPosBuilder, AppendsFeedsTextAndRawBytes) {
    EXPECT_EQ(EscPosBuilder().feed(0).build(), Bytes{});
    EXPECT_EQ(EscPosBuilder().feed(3).build(), bytes("\n\n\n"));
    EXPECT_EQ(EscPosBuilder().println("").build(), bytes("\n"));
    EXPECT_EQ(EscPosBuilder().raw({0x1b, 0x40}).println("Özel").feed(1).build(),
              bytes("\x1b\x40\xc3\x96zel\n\n"));
}

TEST(EscPosTestPage, WholePageByteForByte) {
    TimeZone zone("UTC");
    TestPage page{"Kasa 1", "192.168.1.50:9100", "80mm Yüksek Çözünürlük", 576, std::nullopt};
    using namespace std::string_literals;
    // The s suffix keeps the zero byte of ESC a 0 inside the string. Code page 0x3D stands for the
    // nullopt above, and 576 dots give 42 dashes.
    std::string expected =
        "\x1b\x40"
        "\x1b\x74\x3d"
        "\x1b\x61\x01"
        "Brenvika Test Baskisi\n"
        "Kasa 1\n"
        "2025-03-07 11:05\n"
        "\x1b\x61\x00"s +
        std::string(42, '-') +
        "\n"
        "Baglanti: 192.168.1.50:9100\n"
        "Kagit   : 80mm Y\xc3\xbcksek \xc3\x87\xc3\xb6z\xc3\xbcn\xc3\xbcrl\xc3\xbck\n"
        "Genislik: 576 dot\n"
        "\n\n\n"
        "\x1d\x56\x01";
    EXPECT_EQ(build_test_page(page, kMoment), bytes(expected));
}

TEST(EscPosTestPage, StampsTheMachinesLocalTime) {
    TimeZone zone("Europe/Istanbul");
    auto page = build_test_page({"", "c", "p", 576, 0}, kMoment);
    std::string text(page.begin(), page.end());
    // An empty name is an empty line; code page 0 is sent as given.
    EXPECT_EQ(text.substr(0, 35), std::string("\x1b\x40\x1b\x74\x00\x1b\x61\x01", 8) +
                                      "Brenvika Test Baskisi\n\n" + "2025");
    // 11:05 UTC is 14:05 in Istanbul, three hours ahead.
    EXPECT_NE(text.find("\n2025-03-07 14:05\n"), std::string::npos);
}

TEST(EscPosTestPage, LineWidthFollowsTheDotWidth) {
    // From 560 dots the line has 42 dashes and from 400 it has 32. Below that the values match
    // dots / 14 rounded down, but at least 20: 399 gives 28, 384 gives 27, and 200 gives 20
    // instead of 14. The last entry, 2^32 - 8, guards against overflow.
    const std::pair<std::uint32_t, std::size_t> cases[] = {
        {576, 42}, {560, 42}, {559, 32}, {512, 32}, {400, 32}, {399, 28},
        {384, 27}, {280, 20}, {200, 20}, {8, 20},   {0, 20},   {4294967288u, 42},
    };
    for (auto [dots, width] : cases) {
        auto page = build_test_page({"n", "c", "p", dots, std::nullopt}, kMoment);
        EXPECT_EQ(count_dashes_line(page), width) << dots;
        std::string text(page.begin(), page.end());
        EXPECT_NE(text.find("Genislik: " + std::to_string(dots) + " dot\n"), std::string::npos);
        EXPECT_TRUE(text.ends_with("\n\n\n\x1d\x56\x01")) << dots;
    }
}
