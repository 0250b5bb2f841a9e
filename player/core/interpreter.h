// The interpreter: runs script code in task mode (the program's main code) or call mode (one method).
#pragma once
#include <cstdint>

#include "core/class_table.h"
#include "core/types.h"

namespace vespra {

struct Runtime;

constexpr int32_t kStackSlots = 1024;

// How deeply call-mode runs may nest (native code running script code running native code...).
// A run asked for beyond it does not start: it raises 300 in the PendingError and answers 0, so the
// native caller fails with "Stack overflow error".
constexpr int32_t kMaxNestedRuns = 200;

// code == 0: task mode on the program object (its TaskState is resumed).
// code != 0: call mode on the method at that address with SELF = self. With a stack, the caller put
// argc arguments in slots 1..argc; without one (stack == 0) a fresh 1024-slot stack is used.
// Returns the final IA.
int32_t run(Runtime& rt, ObjectHandle self, VmAddr code, VmAddr stack, int32_t argc);

// Calls a special method of obj by role, as native code does: a native handler with the usual
// convention or a call-mode run of script code. args (up to 2) go on a fresh 1024-slot stack at
// slots 1.. with argc set. Answers IA; `found` tells whether the class has the role at all.
// A native handler's PendingError is left for the caller to look at.
int32_t callSpecial(Runtime& rt, ObjectHandle obj, SpecialRole role, const int32_t* args, int32_t argc,
                    bool* found = nullptr);

// A process-wide allowance of taken jumps, calls, returns and latent retries, for running untrusted
// code under a bound (the fuzzer, tests). When it runs out the stop flag is set and every run leaves
// at the instruction it is on. The default is unlimited.
void setInstructionBudget(uint64_t transfers);
uint64_t instructionBudget();

// Whether runs may use the decoded fast loop (the default). Off, every instruction runs from the code
// block itself, as a reference the tests and the fuzzer compare against. Applies to code decoded
// from then on (a fresh run time, or code that was written).
void setFastLoop(bool on);

}  // namespace vespra
