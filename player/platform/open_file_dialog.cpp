/*
 * Runs zenity's file selection in the given directory and returns the chosen path with trailing
 * line breaks removed. It returns nothing when headless, when no display variable is set, when the
 * chooser fails to start, or on a nonzero exit such as a cancel.
 */
#include "platform/open_file_dialog.h"

#include <cstdlib>

#include "platform/message_box.h"
#include "platform/process.h"

namespace vespra::platform {

std::optional<std::string> chooseExecutable(const std::string& directory) {
  if (headless()) return std::nullopt;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return std::nullopt;
  ProcessOptions options;
  options.workingDirectory = directory;
  options.captureOutput = true;
  options.discardErrors = true;
  // The --filename argument appends a pattern straight onto directory, which therefore needs its
  // trailing '/'.
  const ProcessResult r = runProcess({"zenity", "--file-selection", "--file-filter=Vespra Executable Files | *.vsx",
                                      "--file-filter=All Files | *", "--filename=" + directory + "*.vsx"},
                                     options);
  if (!r.started || r.exitCode != 0) return std::nullopt;
  std::string path = r.output;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace vespra::platform
