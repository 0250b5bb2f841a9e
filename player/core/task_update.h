// The update of `%task`, which runs the program's main code. Program classes that replace update()
// (the console opens its window first) call it to run the task.
#pragma once
#include <cstdint>

namespace vespra {

struct NativeCall;

// If the main task has not ended, runs it in task mode until it ends or must stop. Once it has
// ended, posts the quit and records the exit code. Only the running program has a main task; on any
// other receiver, and on the program while its main task is already running, it does nothing.
int32_t taskUpdate(NativeCall& call);

}  // namespace vespra
