/*
 * Starts child processes without waiting for them and records each pid in a list guarded by one
 * mutex. Every start first polls the recorded children with a non-blocking waitpid and drops those
 * that have ended, so finished children are reaped on the next start. ownExecutablePath reads the
 * running program's path from the /proc/self/exe link.
 */
#include "platform/spawn_player.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

extern char** environ;

namespace vespra::platform {
namespace {

std::mutex gLock;
// Read and changed only while gLock is held.
std::vector<pid_t> gChildren;  // started here and not yet reaped

void reapEnded() {
  std::erase_if(gChildren, [](pid_t pid) {
    int status = 0;
    // WNOHANG returns 0 for a child still running, which keeps it in the list.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    return r == pid || r < 0;  // ended, or no longer ours to wait for
  });
}

}  // namespace

bool spawnDetached(const std::vector<std::string>& argv, const DetachedOptions& options) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The lock is held through the spawn, so reaping and recording a new pid never interleave with
  // another call.
  std::lock_guard<std::mutex> hold(gLock);
  reapEnded();
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.quiet) {
    // The order matters: stdout is opened on /dev/null first, then copied onto stderr, so both end
    // up there.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  const int failed = options.searchPath
                         ? posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ)
                         : posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  // Destroyed before the result is checked, so success and failure both free the actions.
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  gChildren.push_back(pid);
  return true;
}

std::string ownExecutablePath() {
  std::string path(4096, '\0');
  // readlink writes no terminating zero; a result that fills the whole buffer may be cut short, so
  // it counts as unreadable and gives "".
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

}  // namespace vespra::platform
