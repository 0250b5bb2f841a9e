/*
 * Implements the native delaymessage, pulsemessage and removemessage methods. schedule checks the
 * period, creates the message through delay or pulse, and wraps the message handle in a type-6
 * resource whose subtype is the calling object. removeMessageMethod looks that resource up by the
 * same caller. It cancels the message only if the message's object record still has the serial
 * captured at creation. It frees the resource in either case.
 */
#include "graphics/scheduled_messages.h"

#include "core/messages.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "core/timer_table.h"

namespace vespra {

namespace {

// The resource's "pointer" is never dereferenced: it carries the message handle and the record's
// serial, so a handle reused by a later message is not cancelled by mistake.
void* tagFor(const Runtime& rt, ObjectHandle m) {
  const ObjectRecord* r = rt.objects->find(m);
  const uint64_t serial = r ? r->serial : 0;
  // The serial goes in the high 32 bits and the handle in the low 32: serial 3 and handle 17 give
  // 0x0000000300000017; a handle with no record gets serial 0.
  return reinterpret_cast<void*>(static_cast<uintptr_t>((serial << 32) | m));
}

bool validPeriod(int32_t ms) {
  // A period outside the timer table's interval range raises illegal quantity, and nothing is
  // scheduled.
  return ms >= static_cast<int32_t>(TimerTable::kMinInterval) && ms <= static_cast<int32_t>(TimerTable::kMaxInterval);
}

int32_t schedule(NativeCall& c, int32_t ms, int32_t count, bool once) {
  if (!validPeriod(ms)) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  const ObjectHandle target = c.objectArg(1);
  const ObjectHandle m = once ? delay(c.rt, c.self, target, c.intArg(2), c.textArg(3), ms)
                              : pulse(c.rt, c.self, target, c.intArg(2), c.textArg(3), ms, count);
  // When delay or pulse returns handle 0, the method returns 0 and makes no resource.
  c.returnInt(m ? static_cast<int32_t>(c.rt.resources.create(tagFor(c.rt, m), kScheduledMessageResource, c.self)) : 0);
  return 0;
}

}  // namespace

int32_t delayMessageMethod(NativeCall& c) { return schedule(c, c.intArg(4), 1, true); }

int32_t pulseMessageMethod(NativeCall& c) { return schedule(c, c.intArg(4), c.intArg(5), false); }

int32_t removeMessageMethod(NativeCall& c) {
  const ResourceHandle h = static_cast<ResourceHandle>(c.intArg(1));
  void* tag = c.rt.resources.lookup(h, kScheduledMessageResource, c.self);
  if (!tag) {
    c.raise(kErrBadHandle);
    return 0;
  }
  const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(tag));
  const auto m = static_cast<ObjectHandle>(bits & 0xFFFFFFFFu);
  const ObjectRecord* r = c.rt.objects->find(m);
  // A differing serial means the handle now names a different object, so nothing is cancelled, but
  // the stale resource is still freed.
  if (r && r->serial == static_cast<uint32_t>(bits >> 32)) cancel(c.rt, m);
  c.rt.resources.free(h);
  return 0;
}

}  // namespace vespra
