/*
 * Runs helper programs and the real player as child processes for tests, and reads back the files
 * they write. runProcess builds the child's environment from this process's environment plus the
 * caller's edits, optionally sends standard error to a file, then polls for the exit within a time
 * limit. rgbaOf goes through runProcess to have ImageMagick write an image's raw pixels into the
 * scratch directory and then reads them with readAll. PlayerProcessTest gives each test a fresh
 * scratch directory and the path of the player binary beside the test program.
 */
#include "player_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

#include "xvfb_display.h"

extern char** environ;

namespace vespra::testing {

namespace fs = std::filesystem;

Finished runProcess(const std::vector<std::string>& args, const std::vector<std::string>& env, int seconds,
                    const std::string& errPath) {
  // Each inherited entry is dropped when some "-NAME" entry matches its "NAME=" prefix; the other
  // entries are appended after the inherited ones. For example, env {"-DISPLAY", "FOO=1"} removes
  // an inherited "DISPLAY=:1" and adds "FOO=1".
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    bool removed = false;
    for (const std::string& x : env)
      removed |= x.size() > 1 && x[0] == '-' && std::string_view(*e).starts_with(x.substr(1) + "=");
    if (!removed) envText.emplace_back(*e);
  }
  for (const std::string& x : env)
    if (x.empty() || x[0] != '-') envText.push_back(x);
  std::vector<char*> argv, envp;
  // The arguments are copied because argv needs non-const char* pointers into strings that stay
  // alive until posix_spawn returns.
  std::vector<std::string> argText = args;
  for (auto& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File descriptor 2 of the child is opened onto errPath, created or truncated, so each run
  // starts from an empty error file.
  if (!errPath.empty()) posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // posix_spawn does not search PATH, so args[0] must be a path to the program, as rgbaOf's
  // "/usr/bin/convert" is.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // When the spawn fails, a default Finished is returned: exited false and code -1.
  if (spawned != 0) return {};
  Finished f;
  int status = 0;
  // The limit is counted in 50 ms polls: 60 seconds gives 1200 polls.
  for (int waited = 0; waited < seconds * 20; ++waited) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      f.exited = WIFEXITED(status);
      // A child ended by a signal is not WIFEXITED, so it reports exited false with code -1.
      f.code = f.exited ? WEXITSTATUS(status) : -1;
      return f;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // On timeout the child is killed and then reaped so that no zombie is left; f still holds exited
  // false.
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return f;
}

std::vector<uint8_t> readAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> rgbaOf(const fs::path& image, const fs::path& scratch) {
  // The raw pixels go into scratch under the image's file name plus ".rgba", for example
  // "shot.png" becomes "shot.png.rgba".
  const fs::path raw = scratch / (image.filename().string() + ".rgba");
  const Finished f = runProcess({"/usr/bin/convert", image.string(), "-depth", "8", "rgba:" + raw.string()});
  if (!f.exited || f.code != 0) return {};
  return readAll(raw);
}

void PlayerProcessTest::SetUp() {
  // The player needs an X display, so the test stops here when Xvfb cannot run.
  ASSERT_TRUE(XvfbDisplay::ensure()) << XvfbDisplay::error();
  dir = fs::temp_directory_path() / ("vespra-player-" + std::to_string(getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Removing first clears anything left by an earlier run with the same process id and test name.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // /proc/self/exe resolves to the test binary, so the player is looked for in the same directory.
  player = fs::read_symlink("/proc/self/exe").parent_path() / "VespraPlayer";
  if (!fs::exists(player)) GTEST_SKIP() << "VespraPlayer is not built";
}

void PlayerProcessTest::TearDown() { fs::remove_all(dir); }

}  // namespace vespra::testing
