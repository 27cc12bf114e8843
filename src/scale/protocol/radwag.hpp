#pragma once
// Radwag balances (CBCP): "SI ?  +12.345 g  " with a mark for stable, moving, over and under,
// and short acknowledgements ("T_A", "ES", "OT_TARE" …) to commands.

#include "scale/protocol/protocol.hpp"

namespace vost::scale {

class Radwag final : public ScaleProtocol {
  public:
    std::string_view id() const override { return "radwag"; }
    std::string_view name() const override { return "Radwag (CBCP)"; }
    Framing framing() const override { return Framing::line(); }
    ParseOutcome parse_frame(std::span<const std::uint8_t> frame,
                             std::string_view at) const override;
    DetectResult detect(std::span<const std::uint8_t> frame) const override;
    bool supports_tare() const override { return true; }
    std::optional<Bytes> tare_command() const override { return to_bytes("T\r\n"); }
    std::optional<Bytes> probe_command() const override { return to_bytes("SI\r\n"); }
};

}  // namespace vost::scale
