#include "collections/element_model.h"

#include <cstring>

#include "core/class_table.h"
#include "core/interpreter.h"
#include "core/object_store.h"
#include "core/runtime.h"

namespace vespra {

namespace {

bool hasSpecial(Runtime& rt, ObjectHandle h, SpecialRole role) {
  const ClassRecord* c = rt.classes ? rt.classes->get(rt.objects->classOf(h)) : nullptr;
  return c && c->special[role].kind != kHandlerNone;
}

}  // namespace

ElementModel::ElementModel(int32_t typeCode) : typeCode_(typeCode) {
  if (typeCode == kTypeString)
    kind_ = ElementKind::kString;
  else if (typeCode >= 1)
    kind_ = ElementKind::kObject;
}

int compareStrings(Runtime& rt, StringHandle a, StringHandle b) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  const std::string_view x = rt.strings.get(a), y = rt.strings.get(b);
  const size_t n = x.size() < y.size() ? x.size() : y.size();
  if (n) {
    const int c = std::memcmp(x.data(), y.data(), n);  // unsigned bytes
    if (c) return c < 0 ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

bool ElementModel::copy(Runtime& rt, uint32_t word, uint32_t* out) const {
  *out = word;
  switch (kind_) {
    case ElementKind::kRaw:
      return true;
    case ElementKind::kString: {
      if (!word) return true;
      const StringHandle h = rt.strings.copy(word);
      if (!h) {
        rt.error.raise(kErrOutOfMemory);
        return false;
      }
      *out = h;
      return true;
    }
    case ElementKind::kObject: {
      // A handle that names no live object (null, stale or forged) is stored as null: the
      // container must never give up a reference it does not hold.
      if (!rt.objects->valid(word)) {
        *out = 0;
        return true;
      }
      if (!hasSpecial(rt, word, kRoleClone)) {
        rt.objects->addRef(word);
        return true;
      }
      rt.objects->addRef(word);  // the original stays alive while its clone method runs
      const auto made = static_cast<ObjectHandle>(callSpecial(rt, word, kRoleClone, nullptr, 0));
      rt.objects->release(word);
      if (rt.error) {
        if (made != word) rt.objects->release(made);  // a half-made clone is not kept
        return false;
      }
      *out = rt.objects->valid(made) ? made : 0;
      return true;
    }
  }
  return true;
}

int ElementModel::compare(Runtime& rt, uint32_t a, uint32_t b) const {
  switch (kind_) {
    case ElementKind::kRaw:
      return compareWords(a, b);
    case ElementKind::kString:
      return compareStrings(rt, a, b);
    case ElementKind::kObject:
      break;
  }
  if (rt.error) return 0;
  const bool liveA = rt.objects->valid(a), liveB = rt.objects->valid(b);
  if (!liveA || !liveB || !hasSpecial(rt, a, kRoleCompare)) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return compareWords(a, b);
  }
  // The receiver is slot 2 and the other object slot 1; both are kept alive for the call, since the
  // compare method may drop the container's own references.
  rt.objects->addRef(a);
  rt.objects->addRef(b);
  const int32_t args[2] = {static_cast<int32_t>(b), static_cast<int32_t>(a)};
  const int32_t r = callSpecial(rt, a, kRoleCompare, args, 2);
  rt.objects->release(b);
  rt.objects->release(a);
  if (rt.error) return 0;
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void ElementModel::release(Runtime& rt, uint32_t word) const {
  if (!word) return;
  if (kind_ == ElementKind::kString)
    rt.strings.free(word);
  else if (kind_ == ElementKind::kObject)
    rt.objects->release(word);
}

}  // namespace vespra
