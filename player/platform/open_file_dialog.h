// The open-file dialog: a desktop file chooser run as a child process.
#pragma once
#include <optional>
#include <string>

namespace vespra::platform {

// Asks the user for a .vsx executable, starting in directory (with its trailing '/'). Nothing when the
// user cancels, when no chooser can be started, or when the player runs headless.
std::optional<std::string> chooseExecutable(const std::string& directory);

}  // namespace vespra::platform
