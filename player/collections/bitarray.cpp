// Class bitarray: a fixed number of bits, bit i in bit (i mod 8) of byte i / 8. Bits past the count in
// the last byte stay 0, and the number of set bits is kept current, so the searches can give up at
// once when no bit has the value they look for.
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "collections/container_support.h"

namespace vespra {

namespace {

struct BitState : NativeState {
  std::vector<uint8_t> bytes;
  int64_t bits = 0;
  int64_t set = 0;        // bits that are 1
  uint8_t lastMask = 0;   // valid bits of the last byte

  bool get(int64_t i) const { return (bytes[static_cast<size_t>(i >> 3)] >> (i & 7)) & 1; }
  void put(int64_t i, bool v) {
    uint8_t& b = bytes[static_cast<size_t>(i >> 3)];
    const auto m = static_cast<uint8_t>(1u << (i & 7));
    if (((b & m) != 0) == v) return;
    b ^= m;
    set += v ? 1 : -1;
  }
  void recount() {
    set = 0;
    for (uint8_t b : bytes) set += std::popcount(b);
  }
  void trimLast() {
    if (!bytes.empty()) bytes.back() &= lastMask;
  }

  // Lowest index in [from, last] whose bit is v, or -1: bit by bit to a byte boundary, then whole
  // bytes that cannot hold v are skipped, then bit by bit again.
  int64_t scanUp(int64_t from, int64_t last, bool v) const {
    int64_t i = from;
    for (; i <= last && (i & 7); ++i)
      if (get(i) == v) return i;
    const uint8_t skip = v ? 0x00 : 0xFF;
    while (i + 7 <= last && bytes[static_cast<size_t>(i >> 3)] == skip) i += 8;
    for (; i <= last; ++i)
      if (get(i) == v) return i;
    return -1;
  }
  // Highest index in [first, from] whose bit is v, or -1.
  int64_t scanDown(int64_t from, int64_t first, bool v) const {
    int64_t i = from;
    for (; i >= first && (i & 7) != 7; --i)
      if (get(i) == v) return i;
    const uint8_t skip = v ? 0x00 : 0xFF;
    while (i - 7 >= first && bytes[static_cast<size_t>(i >> 3)] == skip) i -= 8;
    for (; i >= first; --i)
      if (get(i) == v) return i;
    return -1;
  }
  // No bit has the value v.
  bool none(bool v) const { return v ? set == 0 : set == bits; }
};

// The array and bit argument 1 when that bit exists; else raises 104.
BitState* withBit(NativeCall& call, int64_t* i) {
  BitState* s = nativeStateOf<BitState>(call);
  *i = call.intArg(1);
  if (s && (*i < 0 || *i >= s->bits)) {
    call.raise(kErrBadSubscript);
    return nullptr;
  }
  return s;
}

int32_t construct(NativeCall& call) {
  const int32_t n = call.intArg(1);
  if (n < 0) {
    call.raise(kErrIllegalQuantity);
    attachNative(call, nullptr);
    return 0;
  }
  auto s = std::make_unique<BitState>();
  try {
    s->bytes.assign((static_cast<size_t>(n) + 7) / 8, 0);
  } catch (const std::bad_alloc&) {
    call.raise(kErrOutOfMemory);
    attachNative(call, nullptr);
    return 0;
  }
  s->bits = n;
  s->lastMask = static_cast<uint8_t>(n % 8 ? (1u << (n % 8)) - 1 : 0xFF);
  attachNative(call, std::move(s));
  return 0;
}

int32_t getBit(NativeCall& call) {
  int64_t i;
  if (BitState* s = withBit(call, &i)) call.returnBool(s->get(i));
  return 0;
}

int32_t setBit(NativeCall& call) {
  int64_t i;
  if (BitState* s = withBit(call, &i)) s->put(i, true);
  return 0;
}

int32_t resetBit(NativeCall& call) {
  int64_t i;
  if (BitState* s = withBit(call, &i)) s->put(i, false);
  return 0;
}

int32_t toggleBit(NativeCall& call) {
  int64_t i;
  if (BitState* s = withBit(call, &i)) s->put(i, !s->get(i));
  return 0;
}

int32_t calcBit(NativeCall& call) {
  int64_t i;
  if (BitState* s = withBit(call, &i)) s->put(i, call.intArg(2) != 0);
  return 0;
}

int32_t setAll(NativeCall& call) {
  if (BitState* s = nativeStateOf<BitState>(call)) {
    std::memset(s->bytes.data(), 0xFF, s->bytes.size());
    s->trimLast();
    s->set = s->bits;
  }
  return 0;
}

int32_t resetAll(NativeCall& call) {
  if (BitState* s = nativeStateOf<BitState>(call)) {
    std::memset(s->bytes.data(), 0, s->bytes.size());
    s->set = 0;
  }
  return 0;
}

int32_t toggleAll(NativeCall& call) {
  if (BitState* s = nativeStateOf<BitState>(call)) {
    for (uint8_t& b : s->bytes) b = static_cast<uint8_t>(~b);
    s->trimLast();
    s->set = s->bits - s->set;
  }
  return 0;
}

template <int Op>
int32_t combine(NativeCall& call) {
  BitState* s = nativeStateOf<BitState>(call);
  if (!s) return 0;
  const BitState* o = call.rt.objects->nativeAs<BitState>(call.objectArg(1));
  if (!o || o->bits != s->bits) {
    call.raise(kErrDenied);
    return 0;
  }
  for (size_t k = 0; k < s->bytes.size(); ++k) {
    if constexpr (Op == 0) s->bytes[k] &= o->bytes[k];
    if constexpr (Op == 1) s->bytes[k] |= o->bytes[k];
    if constexpr (Op == 2) s->bytes[k] ^= o->bytes[k];
  }
  s->recount();
  return 0;
}

template <bool V, bool Up>
int32_t firstOrLast(NativeCall& call) {
  BitState* s = nativeStateOf<BitState>(call);
  if (!s) return 0;
  int64_t r = -1;
  if (s->bits && !s->none(V)) r = Up ? s->scanUp(0, s->bits - 1, V) : s->scanDown(s->bits - 1, 0, V);
  call.returnInt(static_cast<int32_t>(r));
  return 0;
}

// next (Up) searches above argument 1, prev below it; -1 when the first index to look at is outside.
template <bool V, bool Up>
int32_t nextOrPrev(NativeCall& call) {
  BitState* s = nativeStateOf<BitState>(call);
  if (!s) return 0;
  const int64_t start = int64_t{call.intArg(1)} + (Up ? 1 : -1);
  int64_t r = -1;
  if (start >= 0 && start < s->bits && !s->none(V))
    r = Up ? s->scanUp(start, s->bits - 1, V) : s->scanDown(start, 0, V);
  call.returnInt(static_cast<int32_t>(r));
  return 0;
}

int32_t cast(NativeCall& call) {
  BitState* s = nativeStateOf<BitState>(call);
  if (!s) return 0;
  if (s->bytes.size() < 4) {
    call.raise(kErrDenied);
    return 0;
  }
  uint32_t v;
  std::memcpy(&v, s->bytes.data(), 4);
  call.returnInt(static_cast<int32_t>(v));
  return 0;
}

const NativeBindings kBindings{
    {"bitarray", ":andarray(bitarray)", combine<0>},
    {"bitarray", ":calcbit(int,int)", calcBit},
    {"bitarray", "int:firstfalse()", firstOrLast<false, true>},
    {"bitarray", "int:firsttrue()", firstOrLast<true, true>},
    {"bitarray", "boolean:getbit(int)", getBit},
    {"bitarray", "int:lastfalse()", firstOrLast<false, false>},
    {"bitarray", "int:lasttrue()", firstOrLast<true, false>},
    {"bitarray", "int:nextfalse(int)", nextOrPrev<false, true>},
    {"bitarray", "int:nexttrue(int)", nextOrPrev<true, true>},
    {"bitarray", ":orarray(bitarray)", combine<1>},
    {"bitarray", "int:prevfalse(int)", nextOrPrev<false, false>},
    {"bitarray", "int:prevtrue(int)", nextOrPrev<true, false>},
    {"bitarray", ":resetall()", resetAll},
    {"bitarray", ":resetbit(int)", resetBit},
    {"bitarray", ":setall()", setAll},
    {"bitarray", ":setbit(int)", setBit},
    {"bitarray", ":toggleall()", toggleAll},
    {"bitarray", ":togglebit(int)", toggleBit},
    {"bitarray", ":xorarray(bitarray)", combine<2>},
    {"bitarray", ":constructor(int)", construct},
    {"bitarray", "int:cast()", cast},
    {"bitarray", ":free()", freeNativeState<BitState>},
};

}  // namespace

}  // namespace vespra
