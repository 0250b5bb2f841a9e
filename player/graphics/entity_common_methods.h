// Methods that the 2D `entity` and the 3D `entity3d` bind alike: both keep their state in the entity
// part of the object record, so lookup, tint, blend, flags and messages behave the same in either.
#pragma once
#include <cstdint>

#include "core/native.h"
#include "core/object_store.h"
#include "core/runtime.h"

namespace vespra::entity_methods {

// The receiver's record; null with error 400 when it is gone.
ObjectRecord* recordOf(NativeCall& c);

// Runs f(entity fields) for a live receiver.
template <typename F>
int32_t withEntity(NativeCall& c, F f) {
  if (ObjectRecord* r = recordOf(c)) f(r->entity);
  return 0;
}

inline float nonNegative(float v) { return v > 0 ? v : 0.0f; }  // NaN counts as 0 too

int32_t tint(NativeCall& c);         // ":tint(int)"
int32_t gettint(NativeCall& c);      // "int:gettint()"
int32_t blend(NativeCall& c);        // ":blend(float)"
int32_t sendmessage(NativeCall& c);  // ":sendmessage(object,int,string)"

// show/hide, enable/disable, start/stop through the object store.
template <void (ObjectStore::*Change)(ObjectHandle)>
int32_t changeFlag(NativeCall& c) {
  if (recordOf(c)) (c.rt.objects.get()->*Change)(c.self);
  return 0;
}

template <uint32_t Flag>
int32_t hasFlag(NativeCall& c) {
  if (ObjectRecord* r = recordOf(c)) c.returnBool((r->flags & Flag) != 0);
  return 0;
}

}  // namespace vespra::entity_methods
