/*
 * Starts one private Xvfb server for the test process the first time any static accessor is
 * called, since each of them goes through instance(). The constructor passes Xvfb the write end of
 * a pipe through -displayfd, reads the display number from the read end, and sets DISPLAY from it.
 * Any failure leaves pid_ at -1 with a reason in error_. The destructor of the static instance
 * stops the server when the process ends.
 */
#include "xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace vespra::testing {

XvfbDisplay& XvfbDisplay::instance() {
  static XvfbDisplay display;
  return display;
}

XvfbDisplay::XvfbDisplay() {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "no pipe";
    return;
  }
  // The read end is marked close-on-exec so that Xvfb does not inherit it; the write end is left
  // inheritable because Xvfb must write the number to it.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string fd = std::to_string(fds[1]);
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                   "-noreset"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The server's standard output and standard error go to /dev/null so that its messages do not
  // mix with the test output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawnp looks up "Xvfb" on PATH.
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end is closed so that, if Xvfb exits without writing, read sees
  // end-of-file rather than blocking.
  close(fds[1]);
  if (spawned != 0) {
    pid_ = -1;
    close(fds[0]);
    error_ = "Xvfb could not be started (is the xvfb package installed?)";
    return;
  }
  // Xvfb writes the display number once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Each poll waits up to 15 seconds; the loop stops on a timeout, on end-of-file or an error, or
  // when the number has reached its newline.
  while (poll(&p, 1, 15000) > 0) {
    char buf[16];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  // Without a number the server is stopped and reaped, so no Xvfb is left running.
  if (number.empty()) {
    error_ = "Xvfb did not report a display";
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return;
  }
  name_ = ":" + number;
  // Setting DISPLAY with overwrite 1 replaces any display that was inherited, and child processes
  // spawned later pick it up from the environment.
  setenv("DISPLAY", name_.c_str(), 1);
}

XvfbDisplay::~XvfbDisplay() {
  // A pid_ of 0 or below means no server was started, so there is nothing to stop.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

bool XvfbDisplay::ensure() { return instance().pid_ > 0; }
const std::string& XvfbDisplay::name() { return instance().name_; }
const std::string& XvfbDisplay::error() { return instance().error_; }
pid_t XvfbDisplay::pid() { return instance().pid_; }

}  // namespace vespra::testing
