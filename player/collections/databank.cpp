// Class databank: a zero-filled byte buffer with typed peek and poke. The bytes are native: scripts
// reach them only through the methods, whose range checks are done in 64 bits.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "collections/container_support.h"

namespace vespra {

namespace {

// Native state of one bank: the byte block and its length. A bank that is attached always has a
// positive size, because construct refuses a zero or negative size.
struct DatabankState : NativeState {
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  // The deleter calls std::free, which matches the calloc in construct.
  std::unique_ptr<uint8_t, Free> bytes;
  uint32_t size = 0;
};

// The bank when bytes [i, i + width) lie inside it; else raises 104.
DatabankState* inside(NativeCall& call, int64_t i, int64_t width) {
  DatabankState* s = nativeStateOf<DatabankState>(call);
  // i and width are 64-bit, so i + width cannot wrap even for an index near INT32_MAX. For
  // example, with size 8, a four-byte read at i = 4 reaches 8 and passes, while one at i = 5
  // reaches 9 and raises. A null state skips the check and is returned as null without raising.
  if (s && (i < 0 || i + width > s->size)) {
    call.raise(kErrBadSubscript);
    return nullptr;
  }
  return s;
}

int32_t construct(NativeCall& call) {
  const int32_t size = call.intArg(1);
  // A zero or negative size raises illegal quantity and leaves the object with no state. Every
  // later method then finds null and does nothing.
  if (size <= 0) {
    call.raise(kErrIllegalQuantity);
    attachNative(call, nullptr);  // the constructor yields null
    return 0;
  }
  auto s = std::make_unique<DatabankState>();
  // calloc gives the zero-filled start. The cast to size_t is exact because size is known to be
  // positive here.
  s->bytes.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1)));
  if (!s->bytes) {
    call.raise(kErrOutOfMemory);
    attachNative(call, nullptr);
    return 0;
  }
  s->size = static_cast<uint32_t>(size);
  attachNative(call, std::move(s));
  return 0;
}

int32_t clear(NativeCall& call) {
  // Zeroes every byte. With no state it does nothing.
  if (DatabankState* s = nativeStateOf<DatabankState>(call)) std::memset(s->bytes.get(), 0, s->size);
  return 0;
}

int32_t peek(NativeCall& call) {
  const int32_t i = call.intArg(1);
  // The byte comes back zero-extended, so the result is always in 0..255.
  if (DatabankState* s = inside(call, i, 1)) call.returnInt(s->bytes.get()[i]);
  return 0;
}

int32_t poke(NativeCall& call) {
  const int32_t i = call.intArg(1);
  // Only the low 8 bits are kept; poking 300 stores 44.
  if (DatabankState* s = inside(call, i, 1)) s->bytes.get()[i] = static_cast<uint8_t>(call.intArg(2));
  return 0;
}

// Four bytes at i, little-endian (the byte order of the machines the player runs on).
uint32_t load4(const DatabankState& s, int32_t i) {
  uint32_t v;
  // memcpy reads the four bytes even when i is not a multiple of 4, where a direct uint32_t access
  // would be misaligned.
  std::memcpy(&v, s.bytes.get() + i, 4);
  return v;
}

void store4(DatabankState& s, int32_t i, uint32_t v) { std::memcpy(s.bytes.get() + i, &v, 4); }

int32_t peekInt(NativeCall& call) {
  const int32_t i = call.intArg(1);
  // The word is reinterpreted as signed, so bytes FF FF FF FF read back as -1.
  if (DatabankState* s = inside(call, i, 4)) call.returnInt(static_cast<int32_t>(load4(*s, i)));
  return 0;
}

int32_t pokeInt(NativeCall& call) {
  const int32_t i = call.intArg(1);
  if (DatabankState* s = inside(call, i, 4)) store4(*s, i, static_cast<uint32_t>(call.intArg(2)));
  return 0;
}

int32_t peekFloat(NativeCall& call) {
  const int32_t i = call.intArg(1);
  if (DatabankState* s = inside(call, i, 4)) {
    const uint32_t bits = load4(*s, i);
    float f;
    // Copying the bits into a float reinterprets them without an invalid pointer cast.
    std::memcpy(&f, &bits, 4);
    call.returnFloat(f);
  }
  return 0;
}

int32_t pokeFloat(NativeCall& call) {
  const int32_t i = call.intArg(1);
  if (DatabankState* s = inside(call, i, 4)) store4(*s, i, static_cast<uint32_t>(call.intArg(2)));  // the bits
  return 0;
}

int32_t cast(NativeCall& call) {
  if (DatabankState* s = nativeStateOf<DatabankState>(call))
    call.returnText(std::string_view(reinterpret_cast<const char*>(s->bytes.get()), s->size));
  return 0;
}

const NativeBindings kBindings{
    {"databank", ":clear()", clear},
    {"databank", "int:peek(int)", peek},
    {"databank", "float:peekfloat(int)", peekFloat},
    {"databank", "int:peekint(int)", peekInt},
    {"databank", ":poke(int,int)", poke},
    {"databank", ":pokefloat(int,float)", pokeFloat},
    {"databank", ":pokeint(int,int)", pokeInt},
    {"databank", ":constructor(int)", construct},
    {"databank", "string:cast()", cast},
    {"databank", ":free()", freeNativeState<DatabankState>},
};

}  // namespace

}  // namespace vespra
