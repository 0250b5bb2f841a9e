/*
 * Serves the run loop's slow paths: the adaptive yield-point countdown, native handler calls,
 * element-routine lookup up the class chain, reparenting and source-file names. A task run calls
 * SliceState::start once, sliceStep whenever the countdown runs out, and restart after a latent
 * wait's callback.
 */
#include "core/interpreter_support.h"

#include "core/runtime.h"
#include "platform/clock.h"

namespace vespra::interp {

void SliceState::start(uint32_t slice) {
  batch = 256;
  prev = platform::tenthMsClock();
  deadline = prev + slice;
}

int32_t SliceState::restart(uint32_t slice) {
  prev = platform::tenthMsClock();
  deadline = prev + slice;
  return batch;
}

int32_t sliceStep(Runtime& rt, SliceState& s) {
  uint32_t now = platform::tenthMsClock();
  const uint32_t prev = s.prev;
  // The signed difference keeps this test right across clock wraparound. The new deadline is taken
  // from a fresh reading, so time spent in the callback does not eat into the next slice.
  if (static_cast<int32_t>(now - s.deadline) >= 0) {
    if (rt.task.callback) rt.task.callback(rt, rt.program);
    now = platform::tenthMsClock();
    s.deadline = now + rt.task.slice;
  }
  // Aim at one clock reading per millisecond whatever the code between yield points costs.
  const uint32_t diff = now - prev;
  // The clock counts tenths of a millisecond, so 10 is one millisecond. Below 256 the batch
  // doubles or halves; from 256 it moves by 256. For example, a batch of 256 with 0.4 ms since the
  // last reading becomes 512.
  if (diff < 10) {
    if (s.batch < 256)
      s.batch *= 2;
    else if (s.batch < 65536)
      s.batch += 256;
  } else if (diff > 10) {
    if (s.batch > 256)
      s.batch -= 256;
    else if (s.batch > 1)
      s.batch /= 2;
  }
  s.prev = now;
  return s.batch;
}

NativeOutcome callNative(Runtime& rt, NativeHandler h, ObjectHandle receiver, VmAddr stack, int32_t sp,
                         int32_t ia, double fa) {
  rt.error.clear();
  // Preloading with the incoming IA and FA leaves them unchanged when the handler writes neither
  // slot.
  int32_t resultInt = ia;
  double resultFloat = fa;
  NativeCall call{rt, receiver, stack, sp, &resultInt, &resultFloat};
  const int32_t status = h(call);
  return {resultInt, status, resultFloat};
}

ElementRoutines elementRoutines(const Runtime& rt, ObjectHandle h) {
  ElementRoutines out;
  if (!h || !rt.objects || !rt.classes) return out;
  ClassId cls = rt.objects->classOf(h);
  // Parent links of script classes come from the file: bound the walk so a cycle cannot hang.
  for (uint32_t steps = 0; steps <= rt.classes->count(); ++steps) {
    const ClassRecord* r = rt.classes->get(cls);
    if (!r) break;
    // The first class with any of the three routines supplies all three, so an accessor and an
    // enumerator never come from different classes.
    if (r->accessor || r->enumReset || r->enumStep) {
      out.accessor = r->accessor;
      out.reset = r->enumReset;
      out.step = r->enumStep;
      break;
    }
    cls = r->parent;
  }
  return out;
}

void moveUnderParentOfSelf(Runtime& rt, ObjectHandle obj, ObjectHandle self) {
  if (rt.objects) rt.objects->moveToParent(obj, rt.objects->parent(self));
}

std::string_view sourceFileName(const TaskState& task, int32_t file) {
  if (file < 1 || static_cast<size_t>(file) > task.sourceFiles.size()) return {};
  return task.sourceFiles[static_cast<size_t>(file) - 1];
}

}  // namespace vespra::interp
