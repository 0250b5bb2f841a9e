#include "core/object_store.h"

#include "core/class_table.h"
#include "core/runtime.h"

namespace vespra {

ObjectStore::ObjectStore(Runtime& rt) : rt_(rt), slots_(kStep, kLimit) {}
ObjectStore::~ObjectStore() = default;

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
  if (!r) return;
  if (r->references > 0) {
    --r->references;
    return;
  }
  destroyNow(h);
}

void ObjectStore::destroyNow(ObjectHandle h) {
  ObjectRecord* r = find(h);
  if (!r) return;
  rt_.arena.free(r->data);
  rt_.strings.free(r->tag);
  slots_.release(h);
}

}  // namespace vespra
