// Child processes: started from an argument vector (argv[0] looked up on PATH), never through a shell.
#pragma once
#include <string>
#include <vector>

namespace vespra::platform {

struct ProcessResult {
  bool started = false;  // false: the program could not be started at all
  int exitCode = -1;     // -1 when the child did not exit normally
  std::string output;    // its standard output, when captured
};

struct ProcessOptions {
  std::string workingDirectory;  // empty: this process's current directory
  bool captureOutput = false;
  bool discardErrors = false;    // send the child's standard error to /dev/null
};

// Runs the program and waits for it to end.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace vespra::platform
