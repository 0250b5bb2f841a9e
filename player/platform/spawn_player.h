// Starting a second player process: an argument vector handed to the OS, never a shell.
#pragma once
#include <string>
#include <vector>

namespace vespra::platform {

// Starts argv[0] with argv and does not wait for it. False when it could not be started.
// Children started here that have ended are reaped on the next call, so a program that chains
// often leaves no zombies behind.
bool spawnDetached(const std::vector<std::string>& argv);

// The path of the running executable ("" when it cannot be read).
std::string ownExecutablePath();

}  // namespace vespra::platform
