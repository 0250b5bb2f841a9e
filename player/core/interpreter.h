// The interpreter: runs script code in task mode (the program's main code) or call mode (one method).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/class_table.h"
#include "core/types.h"

namespace vespra {

struct Runtime;

constexpr int32_t kStackSlots = 1024;

// How deeply call-mode runs may nest (native code running script code running native code...).
// A run asked for beyond it, or with less than kStackReserve bytes of the C stack left, does not
// start: it raises 300 in the PendingError and answers 0, so the native caller fails with "Stack
// overflow error". The count binds first in every build on the usual paths (destructors, behaviors,
// container hooks), so a program nests equally deep everywhere; the stack room guards the paths
// whose native frames are deep.
constexpr int32_t kMaxNestedRuns = 200;

// The C stack a run leaves free for the native code it calls before the next run can check again:
// the deepest library call a handler makes (image decoders, SQLite, the GL driver), with room to
// spare. Sanitizer builds take several times the stack per frame.
#if defined(__SANITIZE_ADDRESS__)
#define VESPRA_STACK_HUNGRY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESPRA_STACK_HUNGRY 1
#endif
#endif
#ifdef VESPRA_STACK_HUNGRY
constexpr size_t kStackReserve = size_t{1} << 20;
#else
constexpr size_t kStackReserve = size_t{512} << 10;
#endif

// How many runs are under way on this thread (0 outside the interpreter).
int32_t runDepth();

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
// Charges work a native routine does in one call (a long match, a long copy) against the budget.
// False when the budget ran out: the stop flag is then set and the routine should give up.
bool spendBudget(Runtime& rt, uint64_t transfers);

// Whether runs may use the decoded fast loop (the default). Off, every instruction runs from the code
// block itself, as a reference the tests and the fuzzer compare against. Applies to code decoded
// from then on (a fresh run time, or code that was written).
void setFastLoop(bool on);

}  // namespace vespra
