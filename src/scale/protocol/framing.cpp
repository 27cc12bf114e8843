/*
 * Incoming bytes collect in one pending buffer, and the cutter chosen by the framing type moves
 * complete frames out and erases what it consumed, so a frame split over several pushes is joined
 * once its end arrives. The size limit is checked after cutting and applies to the unfinished
 * remainder. An overflow flag links push with the line cutter, so the rest of a discarded line
 * does not pass as a short frame. The JSON functions read and write the same three type names.
 */
#include "scale/protocol/framing.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "scale/json_read.hpp"

namespace vost::scale {
namespace {
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
}  // namespace

std::expected<Framing, std::string> Framing::from_json(const nlohmann::ordered_json& value,
                                                       std::string_view path) {
    if (auto ok = json::expect_object(value, "Framing", path); !ok)
        return std::unexpected(ok.error());
    auto type_field = json::required(value, "type", path);
    if (!type_field)
        return std::unexpected(type_field.error());
    auto type = json::read_string(**type_field, json::join_path(path, "type"));
    if (!type)
        return std::unexpected(type.error());
    if (*type == "line")
        return Framing::line();
    if (*type == "stxEtx")
        return Framing::stx_etx();
    if (*type == "fixedLen") {
        auto len_field = json::required(value, "len", path);
        if (!len_field)
            return std::unexpected(len_field.error());
        auto len = json::read_integer<std::uint64_t>(**len_field, json::join_path(path, "len"));
        if (!len)
            return std::unexpected(len.error());
        return Framing::fixed_len(*len);
    }
    return std::unexpected(
        fmt::format("unknown variant `{}`, expected one of `line`, `stxEtx`, `fixedLen`", *type));
}

void to_json(nlohmann::ordered_json& j, const Framing& framing) {
    switch (framing.type) {
        case Framing::Type::Line:
            j = {{"type", "line"}};
            break;
        case Framing::Type::StxEtx:
            j = {{"type", "stxEtx"}};
            break;
        case Framing::Type::FixedLen:
            j = {{"type", "fixedLen"}, {"len", framing.len}};
            break;
    }
}

FrameBuffer::FrameBuffer(Framing framing) : framing_(framing) {
    pending_.reserve(kMaxPending);
}

std::vector<Bytes> FrameBuffer::push(std::span<const std::uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<Bytes> frames;
    switch (framing_.type) {
        case Framing::Type::Line:
            cut_lines(frames);
            break;
        case Framing::Type::StxEtx:
            cut_stx_etx(frames);
            break;
        case Framing::Type::FixedLen:
            cut_fixed(frames);
            break;
    }
    // Measured after the cut: 300 bytes of finished short lines leave nothing pending and pass,
    // while 257 bytes without a line end are dropped.
    if (pending_.size() > kMaxPending) {
        pending_.clear();
        overflow_ = true;
    }
    return frames;
}

void FrameBuffer::cut_lines(std::vector<Bytes>& frames) {
    auto start = pending_.begin();
    for (;;) {
        // CR and LF both end a line, so CRLF leaves an empty piece between the two, which the
        // start test below drops along with blank lines.
        auto end = std::find_if(start, pending_.end(),
                                [](std::uint8_t b) { return b == '\n' || b == '\r'; });
        if (end == pending_.end())
            break;
        if (overflow_) {
            // The tail of a line whose beginning was discarded.
            overflow_ = false;
        } else if (end != start) {
            frames.emplace_back(start, end);
        }
        start = end + 1;
    }
    pending_.erase(pending_.begin(), start);
}

void FrameBuffer::cut_stx_etx(std::vector<Bytes>& frames) {
    auto start = pending_.begin();
    for (;;) {
        auto stx = std::find(start, pending_.end(), kStx);
        // Without an STX, all the remaining bytes lie outside a frame and are discarded.
        if (stx == pending_.end()) {
            start = pending_.end();
            break;
        }
        auto etx = std::find(stx + 1, pending_.end(), kEtx);
        // Keeps the STX and what follows, so the next push can complete the payload.
        if (etx == pending_.end()) {
            start = stx;
            break;
        }
        // A payload above the limit can still arrive whole within one push; it is skipped, and the
        // search goes on after its ETX. An empty payload gives an empty frame.
        if (static_cast<std::size_t>(etx - stx - 1) <= kMaxPending)
            frames.emplace_back(stx + 1, etx);
        start = etx + 1;
    }
    pending_.erase(pending_.begin(), start);
}

void FrameBuffer::cut_fixed(std::vector<Bytes>& frames) {
    // A length of 0 would keep the loop below from advancing, hence 1. The cap keeps the cast from
    // truncating where size_t is narrower than 64 bits.
    const std::size_t n =
        framing_.len == 0
            ? 1
            : static_cast<std::size_t>(std::min<std::uint64_t>(framing_.len, pending_.max_size()));
    std::size_t offset = 0;
    // With n = 6 and 14 bytes pending, two frames are cut, offset ends at 12 and two bytes wait
    // for the next push.
    while (pending_.size() - offset >= n) {
        frames.emplace_back(pending_.begin() + static_cast<std::ptrdiff_t>(offset),
                            pending_.begin() + static_cast<std::ptrdiff_t>(offset + n));
        offset += n;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace vost::scale
