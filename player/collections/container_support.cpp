#include "collections/container_support.h"

#include <cstring>

namespace vespra {

void returnElement(const NativeCall& call, const ElementModel& model, uint32_t word) {
  if (model.isFloat()) {
    float f;
    std::memcpy(&f, &word, 4);
    call.returnFloat(f);
  } else {
    call.returnInt(static_cast<int32_t>(word));
  }
}

void returnCopy(NativeCall& call, ContainerState& s, uint32_t word) {
  HookScope scope(s, call.self);
  uint32_t copy = 0;
  if (s.model.copy(call.rt, word, &copy)) returnElement(call, s.model, copy);
}

bool attachNative(NativeCall& call, std::unique_ptr<NativeState> state) {
  ObjectRecord* r = call.rt.objects->find(call.self);
  if (!r) {
    call.raise(kErrBadHandle);
    return false;
  }
  if (r->native) {  // constructed already: a second state would orphan the first one's contents
    call.raise(kErrDenied);
    return false;
  }
  if (!state) {
    call.rt.objects->release(call.self);
    call.returnInt(0);
    return false;
  }
  r->native = std::move(state);
  call.returnInt(static_cast<int32_t>(call.self));
  return true;
}

bool attachContainer(NativeCall& call, std::unique_ptr<ContainerState> state) {
  const int32_t typeCode = state ? state->model.typeCode() : 0;
  if (!attachNative(call, std::move(state))) return false;
  // The first instance word mirrors the element type code, as the instance layout shows it; the
  // container never reads it back.
  if (const VmAddr data = call.rt.objects->data(call.self)) call.rt.arena.storeI32(data, typeCode);
  return true;
}

void releaseDetached(ContainerState& s, const uint32_t* words, size_t n) {
  if (!s.model.ownsWords()) return;
  for (size_t i = 0; i < n; ++i) s.model.release(s.rt, words[i]);
}

int32_t freeContainer(NativeCall& call, std::vector<uint32_t> (*detachAll)(ContainerState&)) {
  ObjectRecord* r = call.rt.objects->find(call.self);
  auto* s = r ? dynamic_cast<ContainerState*>(r->native.get()) : nullptr;
  if (!s) return 0;  // never constructed, or freed already
  if (s->busy) {
    call.raise(kErrDenied);
    return 0;
  }
  {
    HookScope scope(*s);
    const std::vector<uint32_t> words = detachAll(*s);
    releaseDetached(*s, words.data(), words.size());
  }
  // A destructor run above may have freed records and grown the table: look the record up again.
  if (ObjectRecord* again = call.rt.objects->find(call.self)) again->native.reset();
  return 0;
}

bool checkCount(const NativeCall& call, int64_t n, int64_t maximum) {
  if (n < 0) {
    call.raise(kErrIllegalQuantity);
    return false;
  }
  if (n > maximum) {
    call.raise(kErrOutOfMemory);
    return false;
  }
  return true;
}

}  // namespace vespra
