#pragma once
// Ohaus balances (Scout, Pioneer, Adventurer) in their own print layout: a right-aligned weight
// column, a five-character unit column, "?" while the weight moves, and an optional legend.

#include "scale/protocol/protocol.hpp"

namespace vost::scale {

class Ohaus final : public ScaleProtocol {
  public:
    std::string_view id() const override { return "ohaus"; }
    std::string_view name() const override { return "Ohaus (Scout / Pioneer / Adventurer)"; }
    Framing framing() const override { return Framing::line(); }
    ParseOutcome parse_frame(std::span<const std::uint8_t> frame,
                             std::string_view at) const override;
    DetectResult detect(std::span<const std::uint8_t> frame) const override;
    bool supports_tare() const override { return true; }
    std::optional<Bytes> tare_command() const override { return to_bytes("T\r\n"); }
    std::optional<Bytes> probe_command() const override { return to_bytes("IP\r\n"); }
};

}  // namespace vost::scale
