#pragma once
// The program's spine: assembly, the setup step, run events and shutdown.

#include <expected>
#include <string>

#include "platform/application.hpp"
#include "platform/command_table.hpp"

namespace vost {

// Assembles, builds and runs the application; returns the exit status when the loop ends.
int run(int argc, char** argv, platform::AssetTable (*interface_assets)());

// The facilities, in start-up order: single-instance guard, deep links, outside-link opener,
// updater, haptic feedback, then the log targets.
void register_facilities(platform::AppBuilder& builder, int argc, char** argv);

// Called once when the event loop is ready.
std::expected<void, std::string> app_setup(const platform::AppHandle& app);

// Called for every run event; stops the local services on exit.
void on_run_event(const platform::AppHandle& app, platform::RunEvent event);

// Stops the API service process, then PostgreSQL, when they run. Harmless when repeated.
void shutdown_services(const platform::AppHandle& app);

// Before an update install replaces the program: scale work ends, the backend stops and is not
// started again until `resume_services`.
void pause_services(const platform::AppHandle& app);
// After an install that did not replace the program: everything as before the pause.
void resume_services(const platform::AppHandle& app);

// The command table: every command the page may invoke.
const platform::CommandTable& command_table();
// False when the name is not a command (the framework then rejects the call).
bool invoke_handler(platform::Invocation& invocation);

}  // namespace vost
