// Prints the host's command table as JSON: every command's name, mode and argument keys. The
// page's typed host client (web/src/host/commands.ts) is checked against it.
#include <cstdio>
#include <string_view>

#include "lib.hpp"

namespace {

std::string_view mode_name(vost::platform::CommandMode mode) {
    switch (mode) {
        case vost::platform::CommandMode::Sync:
            return "sync";
        case vost::platform::CommandMode::Async:
            return "async";
        case vost::platform::CommandMode::Blocking:
            return "blocking";
    }
    return "unknown";
}

}  // namespace

int main() {
    using vost::platform::Json;
    Json commands = Json::array();
    for (const auto& command : vost::command_table().describe()) {
        Json arguments = Json::array();
        for (const auto& argument : command.arguments)
            arguments.push_back({{"key", argument.key}, {"optional", argument.optional}});
        commands.push_back(
            {{"name", command.name}, {"mode", mode_name(command.mode)}, {"arguments", arguments}});
    }
    std::puts(commands.dump(2).c_str());
    return 0;
}
