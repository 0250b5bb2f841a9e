// Program initialisation: the last step of loading, which hands the program object its code, globals,
// value stack, name, source-file list, executable name and arguments.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace vespra {

struct Runtime;

struct ProgramStart {
  std::string name;                      // as read from the executable
  std::vector<std::string> sourceFiles;  // 1-based index of the line markers
  VmAddr globals = 0;
  uint32_t globalsSize = 0;
  VmAddr code = 0;
  uint32_t codeSize = 0;
  std::string executableName;            // the bare file name the loader opened
  std::string argumentText;              // as the command line gave it
};

// Byte offsets of the %process part in the program object's instance data: three StringHandles.
constexpr uint32_t kProcessDirectoryOffset = 128;   // current directory at program start
constexpr uint32_t kProcessExecutableOffset = 132;  // executable file name
constexpr uint32_t kProcessArgumentsOffset = 136;   // each argument followed by one NUL

constexpr uint32_t kTaskSlice = 133;  // 13.3 ms in 0.1 ms units

// Fills the program's TaskState and %process part. Runs once: a second call changes nothing and
// answers true. False when the value stack cannot be had.
bool initialiseProgram(Runtime& rt, ObjectHandle program, const ProgramStart& start);

// The native set-up of a program class's new object (its state, hooks and focus), which the loader runs
// once the program is initialised; false makes the load fail. Program-class modules register theirs
// in a static ProgramSetups object.
using ProgramSetup = bool (*)(Runtime& rt, ObjectHandle program);
class ProgramSetups {
 public:
  ProgramSetups(ClassId programClass, ProgramSetup setup);
  static ProgramSetup find(ClassId programClass);  // null when the class registered none
};

// Keeps characters 32-127, turns each tab into four spaces and each 160 into a space, drops the rest.
std::string printableText(std::string_view text);

}  // namespace vespra
