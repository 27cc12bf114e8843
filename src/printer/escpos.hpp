#pragma once
// A small ESC/POS byte builder and the one document the host composes itself: the test page.

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vost::printer::escpos {

using Bytes = std::vector<std::uint8_t>;

// Passed by value: each step takes the builder and hands it back with the bytes appended.
// Text goes out as its UTF-8 bytes whatever code page the printer was told to use.
class EscPosBuilder {
  public:
    [[nodiscard]] EscPosBuilder raw(std::initializer_list<std::uint8_t> bytes) &&;
    // `count` line feeds; 0 appends nothing.
    [[nodiscard]] EscPosBuilder feed(std::uint8_t count) &&;
    // The text's bytes and one line feed.
    [[nodiscard]] EscPosBuilder println(std::string_view text) &&;
    [[nodiscard]] Bytes build() && { return std::move(bytes_); }

  private:
    Bytes bytes_;
};

// ESC t argument when the configuration names no code page.
inline constexpr std::uint8_t kDefaultCodepage = 61;

// Characters per line for a paper `dot_width` dots wide.
std::uint32_t line_width(std::uint32_t dot_width);

struct TestPage {
    std::string printer_name;
    std::string connection_label;
    std::string paper_label;
    std::uint32_t dot_width = 0;
    std::optional<std::uint8_t> codepage;
};

// The page stamped with the machine's local date and time now.
Bytes build_test_page(const TestPage& page);
// The page stamped with `now` rendered in the machine's time zone ("%Y-%m-%d %H:%M").
Bytes build_test_page(const TestPage& page, std::chrono::system_clock::time_point now);

}  // namespace vost::printer::escpos
