#pragma once
// The ordered list of scale protocols: the built-ins, then the user's definitions, with the
// generic parser last so that it only gets lines nobody else claims.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scale/protocol/definition.hpp"
#include "scale/protocol/protocol.hpp"

namespace vost::scale {

class ProtocolRegistry {
  public:
    using ProtocolPtr = std::shared_ptr<const ScaleProtocol>;

    ProtocolRegistry() = default;
    // The built-in protocols in their fixed order.
    static ProtocolRegistry builtin();

    // The first protocol with exactly this id.
    ProtocolPtr get(std::string_view id) const;

    // Compiles one definition; it replaces any protocol of the same id and stands just before
    // "generic-ascii" (or last when there is none). On error the registry is unchanged.
    std::expected<void, DefinitionError> add_definition(std::string_view json_text);

    // Adds every "*.json" file of `dir` in byte order of the paths; answers one problem text per
    // file that was skipped. A directory that cannot be listed is no problem.
    std::vector<std::string> load_definitions_dir(const std::filesystem::path& dir);

    // Appends a protocol (assembling the built-in list, tests).
    void append(ProtocolPtr protocol) { protocols_.push_back(std::move(protocol)); }

    std::vector<ProtocolInfo> infos() const;
    auto begin() const { return protocols_.begin(); }
    auto end() const { return protocols_.end(); }
    std::size_t size() const { return protocols_.size(); }

  private:
    void insert_definition(ProtocolPtr protocol);

    std::vector<ProtocolPtr> protocols_;
};

// The folder of definition files inside the application data directory.
inline constexpr std::string_view kDefinitionsDirName = "scale-definitions";

// The registry of a running program: the built-ins plus the definitions in `definitions_dir`;
// every skipped file is logged as a warning and never stops the start.
ProtocolRegistry build_registry_from(const std::filesystem::path& definitions_dir);

}  // namespace vost::scale
