// The player's entry point: start-up in a fixed order, one program run, and a teardown in reverse
// order that runs whatever happened before it and tolerates what was never created.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "console/console_sound.h"
#include "core/class_table.h"
#include "core/command_line.h"
#include "core/export_api.h"
#include "core/interpreter.h"
#include "core/loader.h"
#include "core/messages.h"
#include "core/object_store.h"
#include "core/random.h"
#include "core/runtime.h"
#include "core/globals_state.h"
#include "platform/clock.h"
#include "platform/font_face.h"
#include "platform/input_events.h"
#include "platform/message_box.h"
#include "platform/open_file_dialog.h"
#include "vespra/player.h"

namespace vespra {
namespace {

constexpr std::string_view kCaption = "Vespra Player";

void report(std::string_view text) { platform::showMessageBox(kCaption, text, platform::kMessageBoxError); }

// Every x86-64 processor has MMX; other processors have no such test and are taken as able.
constexpr bool processorSupported() { return true; }

// The directory of the running executable, with its trailing '/'.
std::string executableDirectory() {
  std::error_code ec;
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return {};
  return exe.substr(0, exe.find_last_of('/') + 1);
}

std::string loadFailureText(int32_t result, const std::string& path) {
  switch (result) {
    case kLoadNotFound: return "The executable " + path + " could not be found";
    case kLoadNeedsNewerPlayer: return "The executable " + path + " requires a newer version of Vespra Player";
    default: return "The executable " + path + " is corrupted";
  }
}

// Runs the program object's update, which runs the whole program. Until a program class has its own
// update built, the main code runs on the interpreter directly, as %task's update would run it.
void runProgram(Runtime& rt, ObjectHandle program) {
  const ClassRecord* cls = rt.classes->get(rt.objects->classOf(program));
  const SpecialSlot* update = cls ? &cls->special[kRoleUpdate] : nullptr;
  if (update && update->kind == kHandlerNative && update->handler != kUnbuiltRoutineIndex) runUpdate(rt, program);
  else run(rt, program, 0, 0, 0);
}

// What a program leaves behind once it has ended.
void endProgram(Runtime& rt) {
  freeAllTimers(rt);
  rt.objects->destroyDeferred();
  if (rt.objects->valid(rt.program)) rt.objects->destroy(rt.program);
  rt.program = 0;
  rt.setCurrentOwner(0);
}

// Loads the executable named by the command line (or chosen in the dialog) and runs it.
void loadAndRun(Runtime& rt, const CommandLine& command) {
  std::string path = command.path;
  if (path.empty()) {
    const std::optional<std::string> chosen = platform::chooseExecutable(rt.playerDirectory);
    if (!chosen) {
      report("Vespra Player did not find a valid executable");
      return;
    }
    path = *chosen;
  }
  const ExecutableLocation where = locateExecutable(path);
  // A directory that cannot be entered must not let a file of the same name here be loaded instead.
  int32_t result = kLoadNotFound;
  std::error_code entered;
  if (!where.directory.empty()) std::filesystem::current_path(where.directory, entered);
  if (!entered)
    result = loadProgram(rt, where.fileName, command.arguments);
  if (result <= 0) {
    report(loadFailureText(result, path));
    return;
  }
  const ObjectHandle program = static_cast<ObjectHandle>(result);
  rt.program = program;
  rt.setCurrentOwner(program);
  rt.debugMode = command.debug;
  rt.exitCode = 0;
  rt.fieldDelimiter = 0;
  runProgram(rt, program);
  endProgram(rt);
}

int playerMain(std::span<const char* const> args) {
  std::unique_ptr<Runtime> rt;
  int exitCode = 0;
  do {
    if (!processorSupported()) {
      report("Vespra Player requires MMX support");
      break;
    }
    seedSharedRandomFromTimeOfDay();
    // Core start-up: the arena, the handle tables, the built-in classes and global functions.
    rt = std::make_unique<Runtime>();
    rt->applicationActive = false;
    rt->playerDirectory = executableDirectory();
    platform::readLockToggles(rt->task.events.keys);
    // Shell start-up.
    rt->stopFlag = false;
    if (!platform::clockUsable()) {
      report("Could not initialize the clock");
      break;
    }
    if (!platform::fontRasteriserReady()) {
      report("FreeType not loaded");
      break;
    }
    loadAndRun(*rt, parseCommandLine(commandText(args)));
    exitCode = rt->exitCode;
  } while (false);

  // Teardown, in reverse; each step copes with a run time that never got that far.
  stopConsoleSound();  // music and speech that still sound end with the program
  if (rt) {
    if (rt->objects) {
      freeAllTimers(*rt);
      rt->objects->destroyDeferred();
      rt->objects->destroyAll();
    }
    rt.reset();
  }
  keyPressFlags().clear();
  return exitCode;
}

}  // namespace
}  // namespace vespra

VESPRA_EXPORT int VespraPlayerMain(int argc, char** argv) {
  const int skip = argc > 0 ? 1 : 0;  // the player's own name
  return vespra::playerMain(std::span<const char* const>(argv + skip, static_cast<size_t>(argc - skip)));
}
