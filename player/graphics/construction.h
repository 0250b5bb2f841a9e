// What the constructors of graphics classes with native state share: where the state comes from and
// how a construction fails, so that every class answers alike.
#pragma once
#include <cstdint>
#include <memory>

#include "core/native.h"
#include "core/object_store.h"
#include "core/runtime.h"

namespace vespra {

// The receiver's state of type T for a constructor: the one an earlier construction left (constructing
// again replaces its values) or a new one with the initial values. Null, with nothing raised, when the
// object is gone or holds another class's state.
template <typename T>
T* constructionState(NativeCall& c) {
  ObjectRecord* r = c.rt.objects->find(c.self);
  if (!r) return nullptr;
  if (!r->native) r->native = std::make_unique<T>();
  return dynamic_cast<T*>(r->native.get());
}

// A failed constructor frees the new object and the construction yields null, the error standing.
inline int32_t failConstruction(NativeCall& c, int32_t code) {
  c.raise(code);
  c.rt.objects->release(c.self);
  c.returnInt(0);
  return 0;
}

}  // namespace vespra
