/*
 * Builds the printer's test page as one byte buffer, with control sequences and text lines in the
 * order the printer must act on them. The builder steps run on temporaries: each appends to its
 * buffer and moves itself into the next, so a chain carries one growing vector until build() takes
 * it out.
 */
#include "printer/escpos.hpp"

#include <fmt/format.h>

#include <ctime>
#include <string>

namespace vost::printer::escpos {
namespace {

std::string local_time_text(std::chrono::system_clock::time_point now) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    // strftime returns the length without the terminator; "2031-04-09 08:05" gives 16, well inside
    // the buffer.
    return std::string(text, length);
}

}  // namespace

EscPosBuilder EscPosBuilder::raw(std::initializer_list<std::uint8_t> bytes) && {
    bytes_.insert(bytes_.end(), bytes);
    return std::move(*this);
}

EscPosBuilder EscPosBuilder::feed(std::uint8_t count) && {
    bytes_.insert(bytes_.end(), count, 0x0A);
    return std::move(*this);
}

EscPosBuilder EscPosBuilder::println(std::string_view text) && {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0x0A);
    return std::move(*this);
}

// Steps for wide paper, then 14 dots a character with a floor of 20: 576 gives 42, 559 gives 32,
// 384 gives 27, and 0 gives 20.
std::uint32_t line_width(std::uint32_t dot_width) {
    if (dot_width >= 560)
        return 42;
    if (dot_width >= 400)
        return 32;
    return std::max<std::uint32_t>(dot_width / 14, 20);
}

Bytes build_test_page(const TestPage& page) {
    return build_test_page(page, std::chrono::system_clock::now());
}

Bytes build_test_page(const TestPage& page, std::chrono::system_clock::time_point now) {
    constexpr std::uint8_t ESC = 0x1B, GS = 0x1D;
    std::uint8_t codepage = page.codepage.value_or(kDefaultCodepage);
    // ESC @ resets the printer, so it must come before the code page and alignment, which it would
    // otherwise undo.
    return EscPosBuilder()
        .raw({ESC, '@'})
        .raw({ESC, 't', codepage})
        .raw({ESC, 'a', 1})
        .println("Brenvika Test Baskisi")
        .println(page.printer_name)
        .println(local_time_text(now))
        .raw({ESC, 'a', 0})
        .println(std::string(line_width(page.dot_width), '-'))
        .println(fmt::format("Baglanti: {}", page.connection_label))
        .println(fmt::format("Kagit   : {}", page.paper_label))
        .println(fmt::format("Genislik: {} dot", page.dot_width))
        .feed(3)
        .raw({GS, 'V', 1})
        .build();
}

}  // namespace vost::printer::escpos
