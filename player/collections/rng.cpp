// Class rng: a seedable minimal standard generator of its own, apart from the player's shared one.
#include <memory>
#include <utility>

#include "collections/container_support.h"
#include "collections/minimal_standard.h"
#include "platform/clock.h"

namespace vespra {

namespace {

struct RngState : NativeState {
  MinimalStandard generator;
};

int32_t construct(NativeCall& call) {
  auto s = std::make_unique<RngState>();
  // Seeded from the script's int and the millisecond clock; setseed reseeds the same way.
  s->generator.setSeed(call.intArg(1), platform::millisecondClock());
  attachNative(call, std::move(s));
  return 0;
}

int32_t setSeed(NativeCall& call) {
  // Like the other methods, this does nothing and returns no value when the object has no rng
  // state.
  if (RngState* s = nativeStateOf<RngState>(call)) s->generator.setSeed(call.intArg(1), platform::millisecondClock());
  return 0;
}

int32_t getSeed(NativeCall& call) {
  if (RngState* s = nativeStateOf<RngState>(call)) call.returnInt(s->generator.seed());
  return 0;
}

int32_t rnd(NativeCall& call) {
  if (RngState* s = nativeStateOf<RngState>(call)) call.returnFloat(s->generator.rnd());
  return 0;
}

int32_t intRange(NativeCall& call) {
  RngState* s = nativeStateOf<RngState>(call);
  if (!s) return 0;
  int64_t a = call.intArg(1), b = call.intArg(2);
  if (b < a) std::swap(a, b);
  // rnd < 1, so the result stays within a .. b; 64 bits hold b + 1 - a for any two ints.
  call.returnInt(static_cast<int32_t>(a + static_cast<int64_t>(static_cast<double>(b + 1 - a) * s->generator.rnd())));
  return 0;
}

int32_t floatRange(NativeCall& call) {
  RngState* s = nativeStateOf<RngState>(call);
  if (!s) return 0;
  double a = call.floatArg(1), b = call.floatArg(2);
  if (b < a) std::swap(a, b);
  // Example: range(3.0, 1.0) swaps to a = 1, b = 3, and rnd 0.5 answers 2.0; rnd < 1 keeps the
  // result running from a up toward b.
  call.returnFloat(a + s->generator.rnd() * (b - a));
  return 0;
}

const NativeBindings kBindings{
    {"rng", "int:getseed()", getSeed},
    {"rng", "int:range(int,int)", intRange},
    {"rng", "float:range(float,float)", floatRange},
    {"rng", "float:rnd()", rnd},
    {"rng", ":setseed(int)", setSeed},
    {"rng", ":constructor(int)", construct},
    {"rng", ":free()", freeNativeState<RngState>},
};

}  // namespace

}  // namespace vespra
