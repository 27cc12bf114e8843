#pragma once
// ViBRA balances (AJ series): fixed columns — sign, number, two-letter unit, a range mark and a
// status letter (S stable, U moving, blank unknown, E error).

#include "scale/protocol/protocol.hpp"

namespace vost::scale {

class Vibra final : public ScaleProtocol {
  public:
    std::string_view id() const override { return "vibra"; }
    std::string_view name() const override { return "ViBRA AJ"; }
    Framing framing() const override { return Framing::line(); }
    ParseOutcome parse_frame(std::span<const std::uint8_t> frame,
                             std::string_view at) const override;
    DetectResult detect(std::span<const std::uint8_t> frame) const override;
    bool supports_tare() const override { return true; }
    std::optional<Bytes> tare_command() const override { return to_bytes("T \r\n"); }
    std::optional<Bytes> probe_command() const override { return to_bytes("O8\r\n"); }
};

}  // namespace vost::scale
