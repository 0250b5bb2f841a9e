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

// Frees what the main task holds and clears each field, so that a second free finds nothing.
void freeTaskState(Runtime& rt) {
  TaskState& t = rt.task;
  t.sourceFiles.clear();
  rt.strings.free(t.programName);
  t.programName = 0;
  for (VmAddr* block : {&t.stack, &t.globals, &t.codeBase}) {
    rt.arena.free(*block);
    *block = 0;
  }
  t.globalsSize = t.codeSize = 0;
  t.ip = t.selfData = t.ar = 0;
  t.sp = t.fp = 0;
}

}  // namespace

bool holdsTaskState(const Runtime& rt, ObjectHandle task) {
  if (task == 0) return false;
  // The running program; before start-up has recorded it, the object the loader gave the task to.
  return rt.program ? task == rt.program : task == rt.task.self;
}

void freeTaskBelongings(Runtime& rt, ObjectHandle task) {
  const bool running = holdsTaskState(rt, task);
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
