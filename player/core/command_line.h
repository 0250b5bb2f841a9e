// The player's command line: one command text rebuilt from the process arguments, then read by the
// player's rules: an optional "/debug", the executable path (quoted or not), the program's argument text.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace vespra {

struct CommandLine {
  bool debug = false;
  std::string path;       // empty: no executable named
  std::string arguments;  // handed to the program unchanged
};

// Joins the arguments with single blanks; an argument that is empty or holds a blank is quoted, so
// that the reading below gives the path and argument text back.
std::string commandText(std::span<const char* const> args);

CommandLine parseCommandLine(std::string_view text);

// Where the executable lives and what it is called. The directory part runs up to and including the
// last '/' ('\' counts as '/'); a path without one that names a directory is itself the directory.
struct ExecutableLocation {
  std::string directory;  // empty: stay in the current directory
  std::string fileName;
};
ExecutableLocation locateExecutable(std::string_view path);

}  // namespace vespra
