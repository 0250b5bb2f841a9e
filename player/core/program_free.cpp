#include "core/program_free.h"

#include <vector>

#include "core/exceptions.h"
#include "core/object_store.h"
#include "core/program_init.h"
#include "core/runtime.h"

namespace vespra {

namespace {

constexpr int32_t kTaskResourceType = 3;  // resources a task hands out carry its class id

void destroyOwnedObjects(Runtime& rt, ObjectHandle owner) {
  SlotTable<ObjectRecord>& slots = rt.objects->slots();
  std::vector<ObjectHandle> doomed;
  for (uint32_t h = slots.liveHead(); h; h = slots.nextLive(h))
    if (h != owner && slots[h].owner == owner) doomed.push_back(h);
  for (ObjectHandle h : doomed) rt.objects->destroyNow(h);
}

void freeTaskState(Runtime& rt) {
  TaskState& t = rt.task;
  rt.strings.free(t.programName);
  rt.arena.free(t.stack);
  rt.arena.free(t.globals);
  rt.arena.free(t.codeBase);
  const uint32_t keep = t.flags & kTaskInitialised;  // a freed program is never initialised again
  t = TaskState{};
  t.flags = keep;
}

}  // namespace

void freeTaskBelongings(Runtime& rt, ObjectHandle task) {
  const bool running = task != 0 && task == rt.task.self;
  if (running) clearTrap(rt);
  if (rt.objects) destroyOwnedObjects(rt, task);
  if (task) {
    rt.strings.freeOwnedBy(task);
    rt.resources.freeAll(kTaskResourceType, task);
  }
  if (running) freeTaskState(rt);
}

void freeProcessBelongings(Runtime& rt, ObjectHandle process) {
  const VmAddr d = rt.objects ? rt.objects->data(process) : 0;
  if (rt.arena.size(d) >= kProcessArgumentsOffset + 4) {
    for (uint32_t offset : {kProcessDirectoryOffset, kProcessExecutableOffset, kProcessArgumentsOffset}) {
      rt.strings.free(rt.arena.loadU32(d + offset));
      rt.arena.storeU32(d + offset, 0);
    }
  }
  freeTaskBelongings(rt, process);
}

}  // namespace vespra
