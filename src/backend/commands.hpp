#pragma once
// The local backend's commands: the offline start's state and the local cluster's address.

#include "platform/command_table.hpp"

namespace vost {

void register_backend_commands(platform::CommandTable& table);

}  // namespace vost
