#include "core/chain.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/native.h"
#include "core/pending_error.h"
#include "core/program_args.h"
#include "core/runtime.h"
#include "platform/spawn_player.h"

namespace vespra {

std::string playerExecutable(const Runtime& rt) {
  if (!rt.playerDirectory.empty()) return rt.playerDirectory + "VespraPlayer";
  return platform::ownExecutablePath();
}

std::vector<std::string> chainArgumentVector(std::string_view executable, std::string_view text) {
  std::vector<std::string> argv{std::string(executable)};
  for (std::string& word : parseArguments(text)) argv.push_back(std::move(word));
  return argv;
}

std::string chainTarget(std::string_view text) {
  // The first word by the same rules as the rest, so a quoted path with spaces can be chained.
  std::vector<std::string> words = parseArguments(text);
  if (words.empty()) return {};
  std::string path = std::move(words.front());
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

namespace {

// ":chain(string)" of %process: the first word must name an existing file (from the current
// directory), else 501; a player that cannot be started is 101. This program keeps running.
int32_t chain(NativeCall& c) {
  const std::string text(c.textArg(1));
  const std::string target = chainTarget(text);
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(target, ec);
  if (target.empty() || ec || !std::filesystem::exists(st) || std::filesystem::is_directory(st)) {
    c.raise(kErrFileNotFound);
    return 0;
  }
  if (!platform::spawnDetached(chainArgumentVector(playerExecutable(c.rt), text)))
    c.raise(kErrDenied);
  return 0;
}

const NativeBindings kBindings{
    {"%process", ":chain(string)", chain},
};

}  // namespace
}  // namespace vespra
