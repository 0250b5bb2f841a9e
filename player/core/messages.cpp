#include "core/messages.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/class_table.h"
#include "core/object_store.h"
#include "core/runtime.h"
#include "core/special_call.h"
#include "platform/clock.h"

namespace vespra {

namespace {

ListCore& queueOf(Runtime& rt) { return *rt.task.events.messageQueue; }
TimerTable& timersOf(Runtime& rt) { return rt.objects->timers(); }

}  // namespace

// ---- message objects ----

bool readMessage(const Runtime& rt, ObjectHandle h, MessageFields* out) {
  *out = MessageFields{};
  const ClassId cls = rt.objects->classOf(h);
  if (!cls) return false;
  if (cls != kMessageClass && !(rt.classes && rt.classes->isA(cls, kMessageClass))) return false;
  const VmAddr d = rt.objects->data(h);
  if (rt.arena.size(d) < kMessageSize) return false;
  out->timestamp = rt.arena.loadU32(d + kMessageTimestamp);
  out->sender = rt.arena.loadU32(d + kMessageSender);
  out->receiver = rt.arena.loadU32(d + kMessageReceiver);
  out->id = rt.arena.loadI32(d + kMessageEventId);
  out->body = rt.arena.loadU32(d + kMessageBody);
  return true;
}

ObjectHandle newMessage(Runtime& rt, ObjectHandle sender, ObjectHandle receiver, int32_t id, std::string_view body) {
  const ObjectHandle m = rt.objects->createAs(kMessageClass, kMessageSize);
  if (!m) return 0;
  const VmAddr d = rt.objects->data(m);
  rt.arena.storeU32(d + kMessageTimestamp, platform::millisecondClock());
  rt.arena.storeU32(d + kMessageSender, sender);
  rt.arena.storeU32(d + kMessageReceiver, receiver);
  rt.arena.storeI32(d + kMessageEventId, id);
  rt.arena.storeU32(d + kMessageBody, body.empty() ? 0 : rt.strings.createFrom(body));
  rt.objects->setParent(m, receiver);
  return m;
}

// ---- sending ----

ObjectHandle send(Runtime& rt, ObjectHandle sender, ObjectHandle receiver, int32_t id, std::string_view body) {
  if (!receiver) return 0;
  const ObjectHandle m = newMessage(rt, sender, receiver, id, body);
  if (!m) return 0;
  if (rt.program) {
    if (queueOf(rt).addTail(m) == 0) return m;  // the queue holds the creation reference
    rt.objects->release(m);
    return 0;
  }
  dispatch(rt, m);
  rt.objects->release(m);
  return 0;
}

void post(Runtime& rt, ObjectHandle message) {
  MessageFields f;
  if (!readMessage(rt, message, &f) || !f.receiver) return;
  rt.objects->addRef(message);
  if (rt.program && queueOf(rt).addTail(message) == 0) return;
  if (rt.program) {
    rt.objects->release(message);
    return;
  }
  dispatch(rt, message);
  rt.objects->release(message);
}

void dispatch(Runtime& rt, ObjectHandle message) {
  MessageFields f;
  if (!readMessage(rt, message, &f)) return;
  ObjectStore& objects = *rt.objects;
  // Parents are script-set and may loop; no chain is longer than the store.
  uint32_t steps = objects.liveCount() + 1;
  for (ObjectHandle obj = f.receiver; obj && objects.valid(obj) && steps; --steps) {
    if (objects.hasFlag(obj, kFlagEnabled)) {
      const int32_t args[1] = {static_cast<int32_t>(objects.addRef(message))};
      const SpecialResult r = callSpecialGuarded(rt, obj, kRoleBehavior, args, 1);
      objects.release(message);
      if (r.found && (r.raised || r.ia != 0)) return;
    }
    obj = objects.parent(obj);
  }
}

void dropQueuedMessagesTo(Runtime& rt, ObjectHandle receiver) {
  ListCore& q = queueOf(rt);
  if (q.empty()) return;
  std::vector<ObjectHandle> dropped;
  for (uint32_t m : q.words()) {
    MessageFields f;
    if (readMessage(rt, m, &f) && f.receiver == receiver) dropped.push_back(m);
  }
  for (ObjectHandle m : dropped) {
    q.remove(m);
    rt.objects->release(m);
  }
}

// ---- timers ----

bool schedule(Runtime& rt, ObjectHandle message, int64_t ms, int32_t count) {
  if (count < 0 || !rt.objects->valid(message)) return false;
  ms = std::clamp<int64_t>(ms, TimerTable::kMinInterval, TimerTable::kMaxInterval);
  TimerTable& timers = timersOf(rt);
  const uint32_t t = timers.records.allocate();
  if (!t) return false;
  TimerRecord& rec = timers.records[t];
  rec.message = message;
  rec.interval = static_cast<uint32_t>(ms);
  rec.due = platform::millisecondClock() + rec.interval;
  rec.remaining = count;
  if (timers.list.sortedInsert(t) != 0) {
    timers.records.release(t);
    return false;
  }
  return true;
}

namespace {

ObjectHandle scheduleNew(Runtime& rt, ObjectHandle sender, ObjectHandle receiver, int32_t id,
                         std::string_view body, int64_t ms, int32_t count) {
  if (count < 0) return 0;  // nothing to schedule: make no message that nobody would own
  const ObjectHandle m = newMessage(rt, sender, receiver, id, body);
  if (!m) return 0;
  if (schedule(rt, m, ms, count)) return m;
  rt.objects->release(m);
  return 0;
}

void queueRemoval(TimerTable& timers, uint32_t t) {
  TimerRecord* rec = timers.records.find(t);
  if (!rec || rec->removing) return;
  rec->removing = true;
  timers.removals.push_back(t);
}

// Takes a timer out of the list and the table and gives up its message.
void freeTimer(Runtime& rt, uint32_t t) {
  TimerTable& timers = timersOf(rt);
  TimerRecord* rec = timers.records.find(t);
  if (!rec) return;
  const ObjectHandle m = rec->message;
  timers.list.remove(t);
  timers.records.release(t);
  rt.objects->release(m);
}

}  // namespace

ObjectHandle delay(Runtime& rt, ObjectHandle sender, ObjectHandle receiver, int32_t id, std::string_view body,
                   int64_t ms) {
  return scheduleNew(rt, sender, receiver, id, body, ms, 1);
}

ObjectHandle pulse(Runtime& rt, ObjectHandle sender, ObjectHandle receiver, int32_t id, std::string_view body,
                   int64_t ms, int32_t count) {
  return scheduleNew(rt, sender, receiver, id, body, ms, count);
}

void cancel(Runtime& rt, ObjectHandle message) {
  TimerTable& timers = timersOf(rt);
  for (uint32_t t = timers.records.liveHead(); t; t = timers.records.nextLive(t)) {
    const TimerRecord& rec = timers.records[t];
    if (rec.message == message && !rec.removing) {
      queueRemoval(timers, t);
      return;
    }
  }
}

void cancelFor(Runtime& rt, ObjectHandle object) {
  TimerTable& timers = timersOf(rt);
  for (uint32_t t = timers.records.liveHead(); t; t = timers.records.nextLive(t)) {
    MessageFields f;
    if (readMessage(rt, timers.records[t].message, &f) && f.receiver == object) queueRemoval(timers, t);
  }
}

void processTimers(Runtime& rt) {
  TimerTable& timers = timersOf(rt);
  // (a) Removals.
  while (!timers.removals.empty()) {
    const uint32_t t = timers.removals.front();
    timers.removals.pop_front();
    freeTimer(rt, t);
  }
  // (b) Due timers, earliest first; the walk stops at the first one not yet due. The due ones are
  // collected first: without a program, posting dispatches at once and scripts may add timers.
  const uint32_t now = platform::millisecondClock();
  std::vector<uint32_t> due;
  timers.list.visit([&](uint32_t t, bool& stop) {
    if (dueDistance(timers.records[t].due, now) > 0) stop = true; else due.push_back(t);
  });
  for (uint32_t t : due) {
    TimerRecord* rec = timers.records.find(t);
    if (!rec || rec->removing) continue;
    post(rt, rec->message);
    rec = timers.records.find(t);
    if (!rec || rec->removing) continue;
    if (rec->remaining == 1) {
      queueRemoval(timers, t);
    } else {
      if (rec->remaining > 0) --rec->remaining;
      timers.rearms.push_back(t);
    }
  }
  // (c) Re-arming: the interval goes onto the due time, not onto now, so a timer that fell behind
  // is delivered once per frame until it has caught up.
  while (!timers.rearms.empty()) {
    const uint32_t t = timers.rearms.front();
    timers.rearms.pop_front();
    TimerRecord* rec = timers.records.find(t);
    if (!rec || rec->removing) continue;
    timers.list.remove(t);
    rec->due += rec->interval;
    timers.list.sortedInsert(t);
  }
}

void freeAllTimers(Runtime& rt) {
  TimerTable& timers = timersOf(rt);
  while (!timers.removals.empty()) {
    const uint32_t t = timers.removals.front();
    timers.removals.pop_front();
    freeTimer(rt, t);
  }
  timers.rearms.clear();
  while (const uint32_t t = timers.records.liveHead()) freeTimer(rt, t);
}

// ---- frame services ----

namespace {

struct PendingUpdate {
  ObjectHandle object;
  ObjectHandle parent;  // the parent it must still have when its turn comes; 0: none asked
};

// Depth first with an explicit stack: each object is checked when its turn comes, since an earlier
// update may have stopped, re-parented or released it. Each object runs at most once per walk, so a
// loop of parents cannot run forever.
void runUpdates(Runtime& rt, std::vector<PendingUpdate> stack) {
  ObjectStore& objects = *rt.objects;
  const uint32_t walk = objects.nextUpdateWalk();
  while (!stack.empty()) {
    const PendingUpdate p = stack.back();
    stack.pop_back();
    ObjectRecord* r = objects.find(p.object);
    if (!r || r->updateWalk == walk) continue;
    if (p.parent && (!(r->flags & kFlagRunning) || r->parent != p.parent)) continue;
    r->updateWalk = walk;
    if (callSpecialGuarded(rt, p.object, kRoleUpdate, nullptr, 0).raised) continue;
    r = objects.find(p.object);
    if (!r || !r->entity.runningChildren) continue;
    const std::vector<uint32_t> children = r->entity.runningChildren->words();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, p.object});
  }
}

}  // namespace

void runUpdate(Runtime& rt, ObjectHandle obj) { runUpdates(rt, {{obj, 0}}); }

void runUpdateList(Runtime& rt) {
  const ObjectHandle program = rt.program;
  if (!program) return;
  // A snapshot: updates may start, stop, re-parent or release objects of this very list.
  const std::vector<uint32_t> list = rt.task.events.updateList->words();
  std::vector<PendingUpdate> stack;
  stack.reserve(list.size());
  for (auto it = list.rbegin(); it != list.rend(); ++it) stack.push_back({*it, program});
  runUpdates(rt, std::move(stack));
}

void dispatchMessageQueue(Runtime& rt) {
  // Head first, so messages posted while dispatching are delivered in this pass too. The queue is
  // held by a shared pointer so that a behavior replacing it cannot pull it from under the loop.
  const auto queue = rt.task.events.messageQueue;
  uint32_t m = 0;
  while (!rt.stopFlag && queue->removeHead(&m) == 0) {
    dispatch(rt, m);
    rt.objects->release(m);
  }
}

void runFrameServices(Runtime& rt) {
  runUpdateList(rt);
  dispatchMessageQueue(rt);
  processTimers(rt);
  rt.objects->destroyDeferred();
}

// ---- run lists ----

void startHookRunLists(Runtime& rt, ObjectHandle program, ObjectHandle object) {
  if (program == object) return;
  const ObjectHandle parent = rt.objects->parent(object);
  if (parent == program) {
    rt.task.events.updateList->addTail(object);
  } else if (ObjectRecord* p = rt.objects->find(parent)) {
    p->entity.running().addTail(object);
  }
}

void stopHookRunLists(Runtime& rt, ObjectHandle program, ObjectHandle object) {
  if (program == object) return;
  const ObjectHandle parent = rt.objects->parent(object);
  if (parent == program) {
    rt.task.events.updateList->remove(object);
  } else if (ObjectRecord* p = rt.objects->find(parent)) {
    if (p->entity.runningChildren) p->entity.runningChildren->remove(object);
  }
}

}  // namespace vespra
