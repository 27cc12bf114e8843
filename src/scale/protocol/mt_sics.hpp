#pragma once
// MT-SICS, the command set of Mettler Toledo balances (and Ohaus models that speak it):
// "S S     12.345 g" for a stable weight, "S D …" while it moves, "S +" / "S -" out of range.

#include "scale/protocol/protocol.hpp"

namespace vost::scale {

class MtSics final : public ScaleProtocol {
  public:
    std::string_view id() const override { return "mt-sics"; }
    std::string_view name() const override { return "MT-SICS (Mettler Toledo / Ohaus)"; }
    Framing framing() const override { return Framing::line(); }
    ParseOutcome parse_frame(std::span<const std::uint8_t> frame,
                             std::string_view at) const override;
    DetectResult detect(std::span<const std::uint8_t> frame) const override;
    bool supports_tare() const override { return true; }
    std::optional<Bytes> tare_command() const override { return to_bytes("T\r\n"); }
    std::optional<Bytes> probe_command() const override { return to_bytes("SI\r\n"); }
};

}  // namespace vost::scale
