// The state of the program's main task between interpreter runs, and the program-wide trap state.
// Kept natively (not in the program's instance bytes) so that no script write can change it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/event_state.h"
#include "core/types.h"

namespace vespra {

struct Runtime;
using SliceCallback = void (*)(Runtime& rt, ObjectHandle program);

enum TaskFlags : uint32_t {
  kTaskInitialised = 1u << 0,
  kTaskTrapping = 1u << 2,
  kTaskLatentWaiting = 1u << 3,
};

// Zero bytes the loader puts after the code, inside the code's block: the operands of an instruction
// that starts inside the code are always inside the block.
constexpr uint32_t kCodeTail = 16;

struct TaskState {
  uint32_t flags = 0;
  std::vector<std::string> sourceFiles;  // 1-based file index of the line markers
  StringHandle programName = 0;
  uint32_t slice = 133;                  // 0.1 ms units
  VmAddr stack = 0;                      // the task's 1024-slot value stack
  VmAddr globals = 0;
  uint32_t globalsSize = 0;
  VmAddr codeBase = 0;
  uint32_t codeSize = 0;
  VmAddr ip = 0;
  VmAddr selfData = 0;
  int32_t ia = 0, ib = 0;
  double fa = 0, fb = 0;
  VmAddr ar = 0;
  int32_t sp = 0, fp = 0;
  int32_t capacity = 1024;
  ObjectHandle self = 0;
  ObjectHandle trap = 0;                 // the trap slot: an exception or 0
  SliceCallback callback = nullptr;
  ProgramEvents events;                  // hooks, object lists, message queue, key and pointer state
};

}  // namespace vespra
