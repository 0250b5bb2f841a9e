/*
 * Keeps a process-wide list of per-class program set-up functions and fills the running task's
 * state and %process texts when a program loads. The value stack comes from the arena; code and
 * globals are taken from ProgramStart as given.
 */
#include "core/program_init.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/interpreter.h"
#include "core/object_store.h"
#include "core/program_args.h"
#include "core/runtime.h"

namespace vespra {

namespace {
std::vector<std::pair<ClassId, ProgramSetup>>& setups() {
  // A function-local static, so static ProgramSetups objects in other files find the list built
  // whatever order they are initialised in.
  static std::vector<std::pair<ClassId, ProgramSetup>> s;
  return s;
}
}  // namespace

ProgramSetups::ProgramSetups(ClassId programClass, ProgramSetup setup) { setups().emplace_back(programClass, setup); }

ProgramSetup ProgramSetups::find(ClassId programClass) {
  for (const auto& [cls, setup] : setups())
    if (cls == programClass) return setup;
  return nullptr;
}

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Example: "a\tb" followed by byte 160 becomes "a    b " with a trailing space.
    if (c == 9) out += "    ";
    else if (c == 160) out += ' ';
    else if (c >= 32 && c <= 127) out += static_cast<char>(c);
  }
  return out;
}

bool initialiseProgram(Runtime& rt, ObjectHandle program, const ProgramStart& start) {
  TaskState& t = rt.task;
  if (t.flags & kTaskInitialised) return true;
  const VmAddr stack = rt.arena.allocate(kStackSlots * 4);
  if (!stack) return false;

  // The flag is set only once the stack is had, so a failed allocation leaves the task
  // uninitialised and a later call tries again.
  t.flags |= kTaskInitialised;
  t.flags &= ~(kTaskTrapping | kTaskLatentWaiting);
  t.sourceFiles = start.sourceFiles;
  t.programName = rt.strings.createFrom(printableText(start.name));
  t.slice = kTaskSlice;
  t.stack = stack;
  t.globals = start.globals;
  t.globalsSize = start.globalsSize;
  t.codeBase = start.code;
  t.codeSize = start.codeSize;
  rt.arena.watch(start.code, start.codeSize + kCodeTail);
  t.ip = start.code;
  t.selfData = start.globals;
  t.ia = t.ib = 0;
  t.fa = t.fb = 0;
  t.ar = 0;
  t.sp = t.fp = 0;
  t.capacity = kStackSlots;
  t.self = program;
  t.trap = 0;

  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  const VmAddr data = rt.objects->data(program);
  // The three handles are written only when the instance data reaches past the last one, at least
  // 136 + 4 = 140 bytes.
  if (data && rt.arena.size(data) >= kProcessArgumentsOffset + 4) {
    rt.arena.storeU32(data + kProcessDirectoryOffset, rt.strings.createFrom(cwd));
    rt.arena.storeU32(data + kProcessExecutableOffset, rt.strings.createFrom(start.executableName));
    rt.arena.storeU32(data + kProcessArgumentsOffset, rt.strings.createFrom(argumentList(start.argumentText)));
  }
  return true;
}

}  // namespace vespra
