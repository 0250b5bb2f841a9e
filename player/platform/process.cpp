/*
 * Runs a program from an argument vector with posix_spawnp and waits for it to end, optionally
 * capturing its standard output through a pipe, sending its standard error to /dev/null or
 * starting it in another directory. SpawnResources owns the file actions and both pipe ends, so
 * every early return releases them. The output is read to end of file before waitpid is called, so
 * a child that writes more than a pipe holds is drained rather than left waiting on a full pipe.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace vespra::platform {
namespace {

// Closes what it holds when the scope ends, whatever path leaves it.
struct SpawnResources {
  posix_spawn_file_actions_t actions;
  // Pipe ends still open in this process; -1 marks one already closed or never made.
  int pipe[2] = {-1, -1};
  SpawnResources() { posix_spawn_file_actions_init(&actions); }
  ~SpawnResources() {
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : pipe)
      if (fd >= 0) close(fd);
  }
};

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty() || argv[0].empty()) return result;
  std::vector<char*> args;
  // posix_spawnp takes non-const char pointers; the strings stay alive in argv for the whole call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  SpawnResources r;
  if (options.captureOutput) {
    // O_CLOEXEC keeps both pipe ends out of the child; only the copy made by the dup2 action
    // survives exec, as its standard output.
    if (pipe2(r.pipe, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_adddup2(&r.actions, r.pipe[1], STDOUT_FILENO);
  }
  if (options.discardErrors) posix_spawn_file_actions_addopen(&r.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&r.actions, options.workingDirectory.c_str());

  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &r.actions, nullptr, args.data(), environ) != 0) return result;
  result.started = true;

  if (options.captureOutput) {
    // The parent's own write end must go first, or read would never see end of file after the
    // child exits.
    close(r.pipe[1]);
    r.pipe[1] = -1;
    char buf[4096];
    for (;;) {
      // n == 0 is end of file, EINTR retries, and any other error stops reading with what has
      // arrived so far.
      const ssize_t n = read(r.pipe[0], buf, sizeof buf);
      if (n > 0) result.output.append(buf, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) break;
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal leaves exitCode at -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace vespra::platform
