/*
 * Pins down the built-in protocol registry: one table lists, in registry order, what each entry
 * must report, and the test walks table and registry side by side. Commands are compared as text,
 * with an absent command kept apart from an empty one. A protocol added, removed or reordered
 * fails here until the table follows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scale/protocol/registry.hpp"

namespace vost::scale {
namespace {

std::optional<std::string> text(const std::optional<Bytes>& bytes) {
    if (!bytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

TEST(BuiltinProtocols, RegistryOrderNamesAndCommands) {
    struct Expected {
        std::string id;
        std::string name;
        Framing framing;
        bool tare;
        std::optional<std::string> tare_command, probe, discovery_probe;
    };
    const auto line = Framing::line();
    const std::vector<Expected> expected = {
        {"mt-sics", "MT-SICS (Mettler Toledo / Ohaus)", line, true, "T\r\n", "SI\r\n", "SI\r\n"},
        {"radwag", "Radwag (CBCP)", line, true, "T\r\n", "SI\r\n", "SI\r\n"},
        {"and", "A&D", line, true, "T\r\n", "Q\r\n", "SI\r\n"},
        {"vibra", "ViBRA AJ", line, true, "T \r\n", "O8\r\n", "O8\r\n"},
        {"ohaus", "Ohaus (Scout / Pioneer / Adventurer)", line, true, "T\r\n", "IP\r\n", "IP\r\n"},
        {"precisa", "Precisa", line, true, "T\r\n", "PRT\r\n", "PRT\r\n"},
        {"hid-pos", "USB HID Scale", Framing::fixed_len(6), false, {}, {}, {}},
        {"generic-ascii", "Generic ASCII", line, false, {}, {}, {}},
    };
    const auto registry = ProtocolRegistry::builtin();
    // Stops the test on a size mismatch, because the loop below advances the iterator once per
    // expected row and would run past the end.
    ASSERT_EQ(registry.size(), expected.size());
    auto it = registry.begin();
    for (const auto& e : expected) {
        const auto& p = **it++;
        SCOPED_TRACE(e.id);
        EXPECT_EQ(p.info(), (ProtocolInfo{e.id, e.name, e.tare}));
        EXPECT_EQ(p.framing(), e.framing);
        EXPECT_EQ(text(p.tare_command()), e.tare_command);
        EXPECT_EQ(text(p.probe_command()), e.probe);
        EXPECT_EQ(text(p.discovery_probe()), e.discovery_probe);
        // Compares addresses: a lookup by id must hand out the very object the iteration visits,
        // not an equal copy.
        EXPECT_EQ(registry.get(e.id).get(), &p);
    }
}

}  // namespace
}  // namespace vost::scale
