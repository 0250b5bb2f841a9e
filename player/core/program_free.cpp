#include "core/program_free.h"

#include <memory>
#include <vector>

#include "collections/list_core.h"
#include "core/exceptions.h"
#include "core/interpreter.h"
#include "core/object_store.h"
#include "core/program_init.h"
#include "core/runtime.h"

namespace vespra {

namespace {

constexpr int32_t kTaskResourceType = 3;  // resources a task hands out carry its class id

// Gives up the queue's reference of every message still waiting.
void releaseQueuedMessages(Runtime& rt) {
  ListCore& queue = *rt.task.events.messageQueue;
  const std::vector<uint32_t> waiting = queue.words();
  queue.clear();
  for (uint32_t m : waiting) rt.objects->release(m);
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
  // The program's object lists go with it (they hold no references).
  t.events.shownList = std::make_shared<ListCore>();
  t.events.updateList = std::make_shared<ListCore>();
  t.events.messageQueue = std::make_shared<ListCore>();
}

}  // namespace

bool holdsTaskState(const Runtime& rt, ObjectHandle task) {
  if (task == 0) return false;
  // The running program; before start-up has recorded it, the object the loader gave the task to.
  return rt.program ? task == rt.program : task == rt.task.self;
}

bool quitInsteadOfFreeing(Runtime& rt, ObjectHandle task) {
  if (!holdsTaskState(rt, task) || runDepth() == 0) return false;
  rt.task.events.quitPosted = true;
  rt.stopFlag = true;
  return true;
}

void freeTaskBelongings(Runtime& rt, ObjectHandle task) {
  if (quitInsteadOfFreeing(rt, task)) return;
  const bool running = holdsTaskState(rt, task);
  if (running) {
    clearTrap(rt);
    releaseQueuedMessages(rt);
  }
  if (rt.objects) rt.objects->destroyOwnedBy(task);
  if (task) {
    rt.strings.freeOwnedBy(task);
    rt.resources.freeAll(kTaskResourceType, task);
    rt.resources.freeOwnedBy(task);
  }
  if (running) freeTaskState(rt);
}

void freeProcessBelongings(Runtime& rt, ObjectHandle process) {
  if (quitInsteadOfFreeing(rt, process)) return;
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
