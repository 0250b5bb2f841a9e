// Small pieces of the run loop: value conversions with the machine's rules, arena access, the adaptive
// time slice and the calls out of the loop (native routines, element routines, class lookups).
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/class_table.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/runtime.h"
#include "core/task_state.h"
#include "core/types.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace vespra::interp {

// ---- arena access (any 32-bit address is inside the mapping) ----
inline int32_t loadI32(const uint8_t* base, VmAddr a) {
  int32_t v;
  std::memcpy(&v, base + a, 4);
  return v;
}
inline void storeI32(uint8_t* base, VmAddr a, int32_t v) { std::memcpy(base + a, &v, 4); }
inline double loadF32(const uint8_t* base, VmAddr a) {
  float v;
  std::memcpy(&v, base + a, 4);
  return v;
}
inline void storeF32(uint8_t* base, VmAddr a, float v) { std::memcpy(base + a, &v, 4); }
// A float variable's value as the machine's float to double conversion makes it (a signalling NaN
// comes out quiet), even where the compiler would otherwise turn the conversion and the one back to
// float into nothing.
inline double loadF32Converted(const uint8_t* base, VmAddr a) {
  double d = loadF32(base, a);
#if defined(__x86_64__) || defined(__i386__)
  asm("" : "+x"(d));
#elif defined(__aarch64__)
  asm("" : "+w"(d));
#else
  asm volatile("" : "+m"(d));
#endif
  return d;
}

// ---- values ----
inline double bitsToFloat(int32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
inline int32_t floatToBits(double d) {
  const float f = static_cast<float>(d);
  int32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// Float to integer: nearest, ties to even, keeping the low 32 bits of the 64-bit result. A value with
// no 64-bit result (NaN, beyond ±2^63) gives the "integer indefinite" 0x8000000000000000, so 0.
inline int32_t floatToInt(double x) {
#if defined(__x86_64__) || defined(_M_X64)
  return static_cast<int32_t>(static_cast<uint32_t>(_mm_cvtsd_si64(_mm_set_sd(x))));
#else
  const double r = std::nearbyint(x);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(r))));
#endif
}

inline int32_t wrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t wrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// Integer division and remainder for a non-zero divisor; the smallest int divided by -1 wraps to
// itself.
inline int32_t intDiv(int32_t a, int32_t b) { return b == -1 ? wrapNeg(a) : a / b; }
inline int32_t intMod(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
inline int32_t shiftLeft(int32_t a, int32_t count) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) << (count & 31));
}

// A negative base takes the exponent rounded to an integer, so that the result is real.
inline double power(double b, double e) {
  if (b < 0) e = std::nearbyint(e);
  return std::pow(b, e);
}

inline int32_t clampStackIndex(int32_t sp) { return sp < 0 ? 0 : (sp > 1023 ? 1023 : sp); }

// ---- the adaptive time slice (task mode) ----
struct SliceState {
  int32_t batch = 256;
  uint32_t deadline = 0;
  uint32_t prev = 0;  // the last clock reading
  void start(uint32_t slice);
  // After a latent wait's callback: a fresh deadline; answers the new countdown.
  int32_t restart(uint32_t slice);
};
// The yield point's slow path: reads the clock, runs the per-slice callback when the deadline has
// passed, adapts the batch. Answers the new countdown.
int32_t sliceStep(Runtime& rt, SliceState& s);

// ---- calls out ----
struct NativeOutcome {
  int32_t ia;
  int32_t status;
  double fa;
};
// Clears the PendingError, calls the handler with the NativeHandler convention, answers the result
// slots and the handler's status. The caller looks at the PendingError.
NativeOutcome callNative(Runtime& rt, NativeHandler h, ObjectHandle receiver, VmAddr stack, int32_t sp,
                         int32_t ia, double fa);

inline bool liveObject(const ObjectStore& objects, int32_t h) {
  return h != 0 && objects.valid(static_cast<ObjectHandle>(h));
}

// The entry at a method index of a class, or null (inline: every dynamic call looks one up).
inline const MethodEntry* methodEntry(const Runtime& rt, ClassId cls, int32_t index) {
  const ClassRecord* r = rt.classes ? rt.classes->get(cls) : nullptr;
  if (!r || index < 0 || static_cast<size_t>(index) >= r->methods.size()) return nullptr;
  return &r->methods[static_cast<size_t>(index)];
}

struct ElementRoutines {
  SubscriptAccessor accessor = nullptr;
  EnumerationReset reset = nullptr;
  EnumerationStep step = nullptr;
};
// The element routines of an object's class, taken from the nearest class that has them (script
// classes derived from a container inherit its element access). All null for null or stale handles.
ElementRoutines elementRoutines(const Runtime& rt, ObjectHandle h);

// Instruction reparent: obj moves under the parent of self, keeping its shown and started state.
void moveUnderParentOfSelf(Runtime& rt, ObjectHandle obj, ObjectHandle self);

// The source file name of a line marker's 1-based index; empty outside the list.
std::string_view sourceFileName(const TaskState& task, int32_t file);

}  // namespace vespra::interp
