// Class `%task`: the program's trap state and the freeing of its belongings. (Its update, which runs
// the main code, is in task_update.cpp.) There is one program per process, so every task answers from
// the program's trap flag and slot.
#include "core/exceptions.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/program_free.h"
#include "core/runtime.h"

namespace vespra {
namespace {

bool validReceiver(NativeCall& c) {
  if (c.rt.objects->valid(c.self)) return true;
  c.raise(kErrNullObject);
  return false;
}

int32_t checktrap(NativeCall& c) {
  if (validReceiver(c)) c.returnInt(static_cast<int32_t>(checkTrap(c.rt)));
  return 0;
}

int32_t emptytrap(NativeCall& c) {
  if (validReceiver(c)) c.returnInt(static_cast<int32_t>(takeTrap(c.rt)));
  return 0;
}

int32_t trap(NativeCall& c) {
  if (validReceiver(c)) setTrapping(c.rt, c.intArg(1) != 0);
  return 0;
}

int32_t free(NativeCall& c) {
  freeTaskBelongings(c.rt, c.self);
  return 0;
}

const NativeBindings kBindings{
    {"%task", "exception:checktrap()", checktrap},
    {"%task", "exception:emptytrap()", emptytrap},
    {"%task", ":trap(boolean)", trap},
    {"%task", ":free()", free},
};

}  // namespace
}  // namespace vespra
