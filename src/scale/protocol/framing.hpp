#pragma once
// Cutting a byte stream into frames: lines, STX…ETX payloads or fixed-length records.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace vost::scale {

using Bytes = std::vector<std::uint8_t>;

struct Framing {
    enum class Type : std::uint8_t { Line, StxEtx, FixedLen };
    Type type = Type::Line;
    std::uint64_t len = 0;  // FixedLen only; 0 counts as 1

    static Framing line() { return {Type::Line, 0}; }
    static Framing stx_etx() { return {Type::StxEtx, 0}; }
    static Framing fixed_len(std::uint64_t n) { return {Type::FixedLen, n}; }

    // {"type": "line"} | {"type": "stxEtx"} | {"type": "fixedLen", "len": n}
    static std::expected<Framing, std::string> from_json(const nlohmann::ordered_json& value,
                                                         std::string_view path = "framing");
    bool operator==(const Framing&) const = default;
};

void to_json(nlohmann::ordered_json& j, const Framing& framing);

// Per connection: the bytes not yet framed stay bounded; a runaway stream is cut off.
class FrameBuffer {
  public:
    static constexpr std::size_t kMaxPending = 256;

    explicit FrameBuffer(Framing framing);

    // Appends the bytes and returns every frame completed, in order of arrival.
    std::vector<Bytes> push(std::span<const std::uint8_t> bytes);

    std::size_t pending() const { return pending_.size(); }
    bool overflowed() const { return overflow_; }

  private:
    void cut_lines(std::vector<Bytes>& frames);
    void cut_stx_etx(std::vector<Bytes>& frames);
    void cut_fixed(std::vector<Bytes>& frames);

    Framing framing_;
    Bytes pending_;
    bool overflow_ = false;
};

}  // namespace vost::scale
