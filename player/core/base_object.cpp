// Class `object`: the methods every object answers.
#include <string>

#include "core/class_table.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"

namespace vespra {
namespace {

// The receiver's record, or null with error 303 raised when the handle is null or stale.
ObjectRecord* receiver(NativeCall& c) {
  ObjectRecord* r = c.rt.objects->find(c.self);
  if (!r) c.raise(kErrNullObject);
  return r;
}

int32_t getclass(NativeCall& c) {
  const ObjectRecord* r = receiver(c);
  if (!r) return 0;
  const ClassRecord* cls = c.rt.classes->get(r->cls);
  std::string_view name = cls ? std::string_view(cls->name) : std::string_view();
  if (!name.empty() && name.front() == '%') name.remove_prefix(1);
  c.returnText(name);
  return 0;
}

int32_t getparent(NativeCall& c) {
  const ObjectRecord* r = receiver(c);
  if (!r) return 0;
  // A parent holds no reference from its child, so it may be gone by now.
  const ObjectHandle parent = c.rt.objects->valid(r->parent) ? r->parent : 0;
  c.returnInt(static_cast<int32_t>(c.rt.objects->addRef(parent)));
  return 0;
}

int32_t gettag(NativeCall& c) {
  const ObjectRecord* r = receiver(c);
  if (!r) return 0;
  c.returnText(c.rt.objects->getTag(c.self));
  return 0;
}

int32_t tag(NativeCall& c) {
  if (!receiver(c)) return 0;
  c.rt.objects->setTag(c.self, std::string(c.textArg(1)));  // a copy: the argument may be the tag itself
  return 0;
}

const NativeBindings kBindings{
    {"object", "string:getclass()", getclass},
    {"object", "object:getparent()", getparent},
    {"object", "string:gettag()", gettag},
    {"object", ":tag(string)", tag},
};

}  // namespace
}  // namespace vespra
