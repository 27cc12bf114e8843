/*
 * Assembles the ordered list of protocols and lets definition files add to it or replace entries.
 * build_registry_from starts from the built-ins, then loads the folder; each file that can be read
 * goes through add_definition, which compiles it and, only on success, has insert_definition
 * change the list. Entries are shared pointers to const, so a protocol handed out by get lives on
 * after its entry is replaced.
 */
#include "scale/protocol/registry.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/files.hpp"
#include "platform/log.hpp"
#include "scale/protocol/and_format.hpp"
#include "scale/protocol/generic_ascii.hpp"
#include "scale/protocol/hid_pos.hpp"
#include "scale/protocol/mt_sics.hpp"
#include "scale/protocol/ohaus.hpp"
#include "scale/protocol/precisa.hpp"
#include "scale/protocol/radwag.hpp"
#include "scale/protocol/vibra.hpp"

namespace vost::scale {
namespace {

constexpr std::string_view kGenericId = "generic-ascii";

}  // namespace

ProtocolRegistry ProtocolRegistry::builtin() {
    // Specific protocols first: discovery and the user's definitions rely on this order, and the
    // generic parser, which reads almost anything, stays last.
    ProtocolRegistry registry;
    registry.append(std::make_shared<MtSics>());
    registry.append(std::make_shared<Radwag>());
    registry.append(std::make_shared<AndFormat>());
    registry.append(std::make_shared<Vibra>());
    registry.append(std::make_shared<Ohaus>());
    registry.append(std::make_shared<Precisa>(WeightUnit::Gram));
    registry.append(std::make_shared<HidPos>());
    registry.append(std::make_shared<GenericAscii>(WeightUnit::Gram));
    return registry;
}

ProtocolRegistry::ProtocolPtr ProtocolRegistry::get(std::string_view id) const {
    for (const auto& protocol : protocols_)
        if (protocol->id() == id)
            return protocol;
    return nullptr;
}

std::expected<void, DefinitionError> ProtocolRegistry::add_definition(std::string_view json_text) {
    auto protocol = DefinedProtocol::from_json(json_text);
    if (!protocol)
        return std::unexpected(protocol.error());
    insert_definition(std::make_shared<DefinedProtocol>(std::move(*protocol)));
    return {};
}

void ProtocolRegistry::insert_definition(ProtocolPtr protocol) {
    // The erase comes before the search because it invalidates iterators. A definition that takes
    // a built-in's id does not take its place: one with the id "ohaus" ends up just before the
    // generic parser, behind Precisa and HidPos. If the id is "generic-ascii" itself, the search
    // finds nothing and the new entry goes last.
    std::erase_if(protocols_, [&](const ProtocolPtr& p) { return p->id() == protocol->id(); });
    auto generic = std::find_if(protocols_.begin(), protocols_.end(),
                                [](const ProtocolPtr& p) { return p->id() == kGenericId; });
    protocols_.insert(generic, std::move(protocol));
}

std::vector<std::string> ProtocolRegistry::load_definitions_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec)
        return {};
    std::vector<std::filesystem::path> paths;
    // A listing error partway ends the loop and keeps the paths found so far.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const auto& path = it->path();
        // The comparison is exact, so "A.JSON" is passed over without a problem text.
        if (path.extension() == ".json")
            paths.push_back(path);
    }
    // The directory gives its entries in no set order. Sorting makes the result repeatable: when
    // "a.json" and "b.json" define the same id, b.json is loaded later and wins.
    std::sort(paths.begin(), paths.end(),
              [](const auto& a, const auto& b) { return a.native() < b.native(); });

    std::vector<std::string> problems;
    for (const auto& path : paths) {
        auto text = platform::read_file(path);
        if (!text) {
            problems.push_back(fmt::format("{}: {}", path.string(), text.error()));
            continue;
        }
        if (auto added = add_definition(*text); !added)
            problems.push_back(fmt::format("{}: {}", path.string(), added.error().display()));
    }
    return problems;
}

std::vector<ProtocolInfo> ProtocolRegistry::infos() const {
    std::vector<ProtocolInfo> out;
    out.reserve(protocols_.size());
    for (const auto& protocol : protocols_)
        out.push_back(protocol->info());
    return out;
}

ProtocolRegistry build_registry_from(const std::filesystem::path& definitions_dir) {
    auto registry = ProtocolRegistry::builtin();
    for (const auto& problem : registry.load_definitions_dir(definitions_dir))
        platform::log_warn("scale.protocol", "tanım dosyası atlandı — {}", problem);
    return registry;
}

}  // namespace vost::scale
