/*
 * Writes a protocol's description as a JSON object whose keys keep this order.
 */
#include "scale/protocol/protocol.hpp"

namespace vost::scale {

void to_json(nlohmann::ordered_json& j, const ProtocolInfo& info) {
    j = nlohmann::ordered_json{
        {"id", info.id}, {"name", info.name}, {"supportsTare", info.supports_tare}};
}

}  // namespace vost::scale
