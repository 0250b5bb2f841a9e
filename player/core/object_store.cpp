#include "core/object_store.h"

#include <algorithm>
#include <vector>

#include "core/class_table.h"
#include "core/messages.h"
#include "core/runtime.h"
#include "core/special_call.h"

namespace vespra {

ObjectStore::ObjectStore(Runtime& rt) : rt_(rt), slots_(kStep, kLimit) {}
ObjectStore::~ObjectStore() = default;

// ---- creation and references ----

ObjectHandle ObjectStore::createAs(ClassId cls, uint32_t size) {
  const VmAddr data = rt_.arena.allocate(size);
  if (!data) return 0;
  const uint32_t h = slots_.allocate();
  if (!h) {
    rt_.arena.free(data);
    return 0;
  }
  ObjectRecord& r = slots_[h];
  r.cls = cls;
  r.data = data;
  r.owner = rt_.currentOwner;
  r.flags = kFlagEnabled | kFlagDoubleClicks;
  r.serial = ++nextSerial_;
  return h;
}

ObjectHandle ObjectStore::create(ClassId cls) {
  if (!rt_.classes) return 0;
  const ClassRecord* c = rt_.classes->get(cls);
  if (!c || !c->inUse) return 0;
  return createAs(cls, c->instanceSize);
}

ObjectHandle ObjectStore::addRef(ObjectHandle h) {
  if (ObjectRecord* r = find(h)) ++r->references;
  return h;
}

void ObjectStore::release(ObjectHandle h) {
  ObjectRecord* r = find(h);
  // A record already queued for destruction gives nothing more: releasing it twice must not destroy
  // whatever object reuses the handle later.
  if (!r || r->releasedPending) return;
  if (r->references > 0) {
    --r->references;
    return;
  }
  PointerState& pointer = rt_.task.events.pointer;
  if (pointer.mouseOverEntity == h) pointer.mouseOverEntity = 0, pointer.mouseOverNode = 0;
  if (pointer.pressedEntity == h) pointer.pressedEntity = 0, pointer.pressedNode = 0;

  // Marked before the destructor runs, so that a release from inside it (of its own object, or of
  // one that holds it) does nothing instead of running the destructor again.
  r->releasedPending = true;
  const uint32_t serial = r->serial;
  const bool raised = callSpecialGuarded(rt_, h, kRoleDestructor, nullptr, 0).raised;
  r = find(h);
  if (!r || r->serial != serial) return;  // destroyed meanwhile (perhaps reused)
  if (raised) {
    r->releasedPending = false;  // it stays alive
    return;
  }

  cancelFor(rt_, h);
  stop(h);
  hide(h);
  disable(h);
  // Key and wheel messages must not go to a handle that is about to be freed and reused.
  if (rt_.focusObject == h) rt_.focusObject = h == rt_.program ? 0 : rt_.program;

  if (ObjectRecord* again = find(h); again && again->serial == serial) deferred_.push_back({h, serial});
}

void ObjectStore::assign(VmAddr variable, ObjectHandle h) {
  release(rt_.arena.loadU32(variable));
  rt_.arena.storeU32(variable, h);
}

void ObjectStore::assignCounted(VmAddr variable, ObjectHandle h) {
  const ObjectHandle old = rt_.arena.loadU32(variable);
  if (old == h) return;
  addRef(h);
  release(old);
  rt_.arena.storeU32(variable, h);
}

// ---- destruction ----

void ObjectStore::forget(ObjectHandle h) {
  if (rt_.focusObject == h) rt_.focusObject = h == rt_.program ? 0 : rt_.program;
  PointerState& pointer = rt_.task.events.pointer;
  if (pointer.mouseOverEntity == h) pointer.mouseOverEntity = 0, pointer.mouseOverNode = 0;
  if (pointer.pressedEntity == h) pointer.pressedEntity = 0, pointer.pressedNode = 0;
  dropQueuedMessagesTo(rt_, h);
}

void ObjectStore::freeRecord(ObjectHandle h) {
  ObjectRecord* r = find(h);
  if (!r) return;
  r->parent = 0;
  rt_.arena.free(r->data);
  r->data = 0;
  rt_.strings.free(r->tag);
  rt_.strings.free(r->entity.tooltip);
  // Native state and the child lists go before the record is reused.
  std::unique_ptr<NativeState> native = std::move(r->native);
  r->entity.runningChildren.reset();
  r->entity.shownChildren.reset();
  slots_.release(h);
  native.reset();
  forget(h);
}

void ObjectStore::destroyNow(ObjectHandle h) { freeRecord(h); }

bool ObjectStore::destroy(ObjectHandle h) {
  if (!valid(h)) return false;
  if (callSpecialGuarded(rt_, h, kRoleFree, nullptr, 0).raised) return false;  // the record stays
  freeRecord(h);
  return true;
}

void ObjectStore::destroyDeferred() {
  // Free methods may release further objects; they join the end of the queue and go in this pass.
  while (!deferred_.empty()) {
    const auto [h, serial] = deferred_.front();
    deferred_.pop_front();
    const ObjectRecord* r = find(h);
    if (!r || r->serial != serial) continue;  // destroyed early, and perhaps reused since
    if (h == rt_.program) {
      // The quit message: the program ends at the end of this frame.
      rt_.task.events.quitPosted = true;
      rt_.stopFlag = true;
      continue;
    }
    destroy(h);
  }
}

void ObjectStore::destroyOwnedBy(ObjectHandle owner) {
  std::vector<ObjectHandle> owned;
  for (uint32_t h = slots_.liveHead(); h; h = slots_.nextLive(h))
    if (slots_[h].owner == owner && h != owner) owned.push_back(h);
  for (ObjectHandle h : owned) destroyNow(h);
}

void ObjectStore::destroyAll() {
  deferred_.clear();
  while (const uint32_t h = slots_.liveHead()) destroyNow(h);
}

// ---- parents ----

void ObjectStore::setParent(ObjectHandle h, ObjectHandle parent) {
  if (ObjectRecord* r = find(h)) r->parent = parent;
}

void ObjectStore::moveToParent(ObjectHandle h, ObjectHandle parent) {
  if (!valid(h)) return;
  const bool wasVisible = hasFlag(h, kFlagVisible);
  const bool wasRunning = hasFlag(h, kFlagRunning);
  if (wasVisible) hide(h);
  if (wasRunning) stop(h);
  setParent(h, parent);
  if (wasVisible) show(h);
  if (wasRunning) start(h);
}

bool ObjectStore::isDescendant(ObjectHandle a, ObjectHandle b) const {
  // Parents are script-set, so a chain may loop; no chain is longer than the store.
  uint32_t steps = slots_.liveCount() + 1;
  for (ObjectHandle h = a; h && steps; h = parent(h), --steps)
    if (h == b) return true;
  return false;
}

// ---- flags and hooks ----

bool ObjectStore::changeFlag(ObjectHandle h, uint32_t flag, bool on) {
  ObjectRecord* r = find(h);
  if (!r || ((r->flags & flag) != 0) == on) return false;
  if (on) r->flags |= flag; else r->flags &= ~flag;
  return true;
}

void ObjectStore::callHook(ObjectHook ProgramEvents::*which, ObjectHandle h) {
  const ObjectHook hook = rt_.task.events.*which;
  if (rt_.program && hook) hook(rt_, rt_.program, h);
}

void ObjectStore::show(ObjectHandle h) {
  if (changeFlag(h, kFlagVisible, true)) callHook(&ProgramEvents::showHook, h);
}

void ObjectStore::hide(ObjectHandle h) {
  if (changeFlag(h, kFlagVisible, false)) callHook(&ProgramEvents::hideHook, h);
}

void ObjectStore::start(ObjectHandle h) {
  if (changeFlag(h, kFlagRunning, true)) callHook(&ProgramEvents::startHook, h);
}

void ObjectStore::stop(ObjectHandle h) {
  if (changeFlag(h, kFlagRunning, false)) callHook(&ProgramEvents::stopHook, h);
}

void ObjectStore::enable(ObjectHandle h) { changeFlag(h, kFlagEnabled, true); }
void ObjectStore::disable(ObjectHandle h) { changeFlag(h, kFlagEnabled, false); }

// ---- tags ----

std::string_view ObjectStore::getTag(ObjectHandle h) const {
  const ObjectRecord* r = find(h);
  return r ? rt_.strings.get(r->tag) : std::string_view{};
}

void ObjectStore::setTag(ObjectHandle h, std::string_view text) {
  ObjectRecord* r = find(h);
  if (!r) return;
  if (!rt_.strings.valid(r->tag)) {
    r->tag = rt_.strings.create();
    if (!r->tag) {
      rt_.error.raise(kErrOutOfMemory);
      return;
    }
  }
  rt_.strings.set(r->tag, text);
}

}  // namespace vespra
