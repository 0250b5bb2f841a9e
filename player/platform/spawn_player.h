// Starting detached child processes (a second player, the desktop opener): an argument vector handed to
// the OS, never a shell.
#pragma once
#include <string>
#include <vector>

namespace vespra::platform {

struct DetachedOptions {
  bool searchPath = false;  // look argv[0] up on PATH (a name with a "/" is used as it is)
  bool quiet = false;       // the child's standard output and error go to /dev/null
};

// Starts argv[0] with argv and does not wait for it. False when it could not be started.
// Children started here that have ended are reaped on the next call, so a program that chains
// often leaves no zombies behind.
bool spawnDetached(const std::vector<std::string>& argv, const DetachedOptions& options = {});

// The path of the running executable ("" when it cannot be read).
std::string ownExecutablePath();

}  // namespace vespra::platform
