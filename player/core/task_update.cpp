#include "core/task_update.h"

#include "core/interpreter.h"
#include "core/native.h"
#include "core/program_free.h"
#include "core/runtime.h"

namespace vespra {

namespace {
// The runtime whose main task is running on this thread. The task's registers are saved only when
// its run ends, so a script calling update() on its own program from inside the main code would
// start the main code again from where it last stopped, nested in itself.
thread_local const Runtime* tRunningTask = nullptr;
}  // namespace

int32_t taskUpdate(NativeCall& c) {
  Runtime& rt = c.rt;
  if (!holdsTaskState(rt, c.self) || tRunningTask == &rt) return 0;
  if (rt.task.ip != 0) {
    const Runtime* outer = tRunningTask;
    tRunningTask = &rt;
    run(rt, c.self, 0, 0, 0);
    tRunningTask = outer;
  }
  if (rt.task.ip == 0) {
    rt.task.events.quitPosted = true;
    // The int result slot holds the receiver on entry, which is no exit code: when the player runs
    // the program the exit code is 0.
    rt.exitCode = *c.ia == static_cast<int32_t>(c.self) ? 0 : *c.ia;
  }
  return 0;
}

namespace {
const NativeBindings kBindings{
    {"%task", ":update()", taskUpdate},
};
}  // namespace

}  // namespace vespra
