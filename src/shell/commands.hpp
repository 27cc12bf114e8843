#pragma once
// The shell's commands: quitting, logs, deep links, updates, sign-in and saving files.

#include "platform/command_table.hpp"

namespace vost {

void register_shell_commands(platform::CommandTable& table);

}  // namespace vost
