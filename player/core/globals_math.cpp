// Global functions: choice, bits, integer functions, float mathematics and random numbers.
#include <cmath>
#include <cstdint>

#include "core/format_picture.h"
#include "core/native.h"
#include "core/pending_error.h"
#include "core/random.h"
#include "core/runtime.h"

namespace vespra {

namespace {

// Used only by arcCosine.
constexpr double kPi = 3.141592653589793;

// The square root as the float instructions take it: a negative number stays as it is.
double rootOrSelf(double x) { return x < 0 ? x : std::sqrt(x); }

// --- choice ---

int32_t iifInt(NativeCall& call) {
  // Any nonzero condition picks the second argument; only the chosen branch is read.
  call.returnInt(call.intArg(1) ? call.intArg(2) : call.intArg(3));
  return 0;
}

int32_t iifFloat(NativeCall& call) {
  call.returnFloat(call.intArg(1) ? call.floatArg(2) : call.floatArg(3));
  return 0;
}

int32_t iifString(NativeCall& call) {
  // Chooses the argument number rather than copying both texts.
  call.returnText(call.textArg(call.intArg(1) ? 2 : 3));
  return 0;
}

// --- bits ---

// Runs op on (a, bit b) when b is a bit number, else raises 102.
template <typename Op>
int32_t withBit(NativeCall& call, Op op) {
  // Bit numbers run from 0 to 31; shifting 1 by 32 or more would be undefined.
  const int32_t bit = call.intArg(2);
  if (bit < 0 || bit > 31) {
    call.raise(kErrIllegalQuantity);
    return 0;
  }
  // The value is taken as uint32_t, so bit 31 can be set, cleared or toggled without signed
  // overflow.
  op(static_cast<uint32_t>(call.intArg(1)), uint32_t{1} << bit);
  return 0;
}

int32_t bitGet(NativeCall& call) {
  return withBit(call, [&](uint32_t a, uint32_t m) { call.returnBool(a & m); });
}
int32_t bitSet(NativeCall& call) {
  return withBit(call, [&](uint32_t a, uint32_t m) { call.returnInt(static_cast<int32_t>(a | m)); });
}
int32_t bitReset(NativeCall& call) {
  return withBit(call, [&](uint32_t a, uint32_t m) { call.returnInt(static_cast<int32_t>(a & ~m)); });
}
int32_t bitToggle(NativeCall& call) {
  return withBit(call, [&](uint32_t a, uint32_t m) { call.returnInt(static_cast<int32_t>(a ^ m)); });
}
int32_t bitCalc(NativeCall& call) {
  return withBit(call, [&](uint32_t a, uint32_t m) {
    // The third argument chooses the operation: nonzero sets the bit, zero clears it.
    call.returnInt(static_cast<int32_t>(call.intArg(3) ? a | m : a & ~m));
  });
}

// Integer functions of one argument.
template <int32_t (*F)(uint32_t)>
int32_t intFunction(NativeCall& call) {
  // The argument is taken as unsigned, so the shifts are logical: hiword(-1) is 0xFFFFFFFF >> 16 =
  // 65535, not -1.
  call.returnInt(F(static_cast<uint32_t>(call.intArg(1))));
  return 0;
}
int32_t lowByte(uint32_t a) { return static_cast<int32_t>(a & 255); }
int32_t highByte(uint32_t a) { return static_cast<int32_t>((a >> 8) & 255); }
int32_t lowWord(uint32_t a) { return static_cast<int32_t>(a & 65535); }
int32_t highWord(uint32_t a) { return static_cast<int32_t>(a >> 16); }
int32_t isEven(uint32_t a) { return (a & 1) == 0; }
int32_t isOdd(uint32_t a) { return (a & 1) == 1; }

// --- integer and float pairs ---

int32_t avgInt(NativeCall& call) {
  // The sum is formed in 64 bits, so two INT32_MAX arguments cannot overflow. For sum -3 the
  // result is -((3+1)/2) = -2, which is floor(-1.5).
  const int64_t sum = int64_t{call.intArg(1)} + call.intArg(2);
  call.returnInt(static_cast<int32_t>(sum >= 0 ? sum / 2 : -((-sum + 1) / 2)));  // floor
  return 0;
}
int32_t avgFloat(NativeCall& call) {
  call.returnFloat((double{call.floatArg(1)} + call.floatArg(2)) / 2);
  return 0;
}
int32_t minInt(NativeCall& call) {
  const int32_t a = call.intArg(1), b = call.intArg(2);
  call.returnInt(a < b ? a : b);
  return 0;
}
int32_t minFloat(NativeCall& call) {
  // Both values are compared as they are, so with a NaN the comparison is false and b is returned:
  // min(NaN, 1) gives 1, but min(1, NaN) gives NaN. The float max behaves the same way.
  const double a = call.floatArg(1), b = call.floatArg(2);
  call.returnFloat(a < b ? a : b);
  return 0;
}
int32_t maxInt(NativeCall& call) {
  const int32_t a = call.intArg(1), b = call.intArg(2);
  call.returnInt(a > b ? a : b);
  return 0;
}
int32_t maxFloat(NativeCall& call) {
  const double a = call.floatArg(1), b = call.floatArg(2);
  call.returnFloat(a > b ? a : b);
  return 0;
}
// max(min(value, upper), lower): a lower bound above the upper one wins.
int32_t clampInt(NativeCall& call) {
  const int32_t v = call.intArg(1), lower = call.intArg(2), upper = call.intArg(3);
  // With v 5, lower 10 and upper 3, capped is 3 and the result is 10.
  const int32_t capped = v < upper ? v : upper;
  call.returnInt(capped > lower ? capped : lower);
  return 0;
}
int32_t clampFloat(NativeCall& call) {
  const double v = call.floatArg(1), lower = call.floatArg(2), upper = call.floatArg(3);
  const double capped = v < upper ? v : upper;
  call.returnFloat(capped > lower ? capped : lower);
  return 0;
}

// --- float mathematics, with the formulas of the original library ---

template <double (*F)(double)>
int32_t floatFunction(NativeCall& call) {
  call.returnFloat(F(call.floatArg(1)));
  return 0;
}
double toDegrees(double a) { return a * 57.29577951308232; }
double toRadians(double a) { return a * 0.0174532925199433; }
double hyperbolicTangent(double a) {
  const double e = std::exp(2 * a);
  if (std::isinf(e)) return 1;  // the quotient of two infinities would be NaN
  return (e - 1) / (1 + e);
}
// At a = 1 the quotient is 2/0, which is infinite, so the result is infinite. For |a| > 1 the
// quotient is negative and log gives NaN.
double areaTangent(double a) { return std::log((a + 1) / (1 - a)) / 2; }
// At a = 1, rootOrSelf(0) is 0, a/0 is infinite and atan gives pi/2, so arccos(1) comes out as 0.
double arcCosine(double a) { return kPi / 2 - std::atan(a / rootOrSelf(1 - a * a)); }
double hyperbolicCosine(double a) { return (std::exp(-a) + std::exp(a)) / 2; }
// For |a| < 1 the radicand stays negative: a = 0 gives log(0 + -1), which is NaN.
double areaCosine(double a) { return std::log(a + rootOrSelf(a * a - 1)); }
// For a = 2 the radicand -3 is left as it is, so the result is atan(2 / -3), a finite number
// rather than NaN.
double arcSine(double a) { return std::atan(a / rootOrSelf(1 - a * a)); }
double hyperbolicSine(double a) { return (std::exp(a) - std::exp(-a)) / 2; }
double areaSine(double a) { return std::log(a + rootOrSelf(a * a + 1)); }

int32_t distance(NativeCall& call) {
  // Differences are taken in double, so large floats do not overflow before squaring.
  const double dx = double{call.floatArg(3)} - call.floatArg(1);
  const double dy = double{call.floatArg(4)} - call.floatArg(2);
  call.returnFloat(std::sqrt(dx * dx + dy * dy));
  return 0;
}

// --- random numbers ---

int32_t rnd(NativeCall& call) {
  call.returnFloat(sharedRandom().nextSingle());
  return 0;
}

int32_t rangeInt(NativeCall& call) {
  const int32_t a = call.intArg(1), b = call.intArg(2);
  // The bounds are put in order first, so range(10, 3) draws from the same range as range(3, 10).
  call.returnInt(sharedRandom().between(a < b ? a : b, a < b ? b : a));
  return 0;
}

int32_t rangeFloat(NativeCall& call) {
  const double a = call.floatArg(1), b = call.floatArg(2);
  const double lo = a < b ? a : b, hi = a < b ? b : a;
  // Scales one draw from the shared generator into [lo, hi] after ordering the bounds the same
  // way.
  call.returnFloat(lo + (hi - lo) * sharedRandom().next());
  return 0;
}

int32_t format(NativeCall& call) {
  call.returnText(formatPicture(call.floatArg(1), call.textArg(2)));
  return 0;
}

// iif, avg, min, max, clamp and range each appear with more than one parameter list; they are told
// apart only by the full signature text.
const NativeBindings bindings{
    {"", "int:iif(boolean,int,int)", iifInt},
    {"", "float:iif(boolean,float,float)", iifFloat},
    {"", "string:iif(boolean,string,string)", iifString},
    {"", "boolean:bitget(int,int)", bitGet},
    {"", "int:bitset(int,int)", bitSet},
    {"", "int:bitreset(int,int)", bitReset},
    {"", "int:bittoggle(int,int)", bitToggle},
    {"", "int:bitcalc(int,int,int)", bitCalc},
    {"", "int:lobyte(int)", intFunction<lowByte>},
    {"", "int:hibyte(int)", intFunction<highByte>},
    {"", "int:loword(int)", intFunction<lowWord>},
    {"", "int:hiword(int)", intFunction<highWord>},
    {"", "boolean:even(int)", intFunction<isEven>},
    {"", "boolean:odd(int)", intFunction<isOdd>},
    {"", "int:avg(int,int)", avgInt},
    {"", "float:avg(float,float)", avgFloat},
    {"", "int:min(int,int)", minInt},
    {"", "float:min(float,float)", minFloat},
    {"", "int:max(int,int)", maxInt},
    {"", "float:max(float,float)", maxFloat},
    {"", "int:clamp(int,int,int)", clampInt},
    {"", "float:clamp(float,float,float)", clampFloat},
    {"", "float:deg(float)", floatFunction<toDegrees>},
    {"", "float:rad(float)", floatFunction<toRadians>},
    {"", "float:tanh(float)", floatFunction<hyperbolicTangent>},
    {"", "float:arctanh(float)", floatFunction<areaTangent>},
    {"", "float:arccos(float)", floatFunction<arcCosine>},
    {"", "float:cosh(float)", floatFunction<hyperbolicCosine>},
    {"", "float:arccosh(float)", floatFunction<areaCosine>},
    {"", "float:arcsin(float)", floatFunction<arcSine>},
    {"", "float:sinh(float)", floatFunction<hyperbolicSine>},
    {"", "float:arcsinh(float)", floatFunction<areaSine>},
    {"", "float:distance(float,float,float,float)", distance},
    {"", "float:rnd()", rnd},
    {"", "int:range(int,int)", rangeInt},
    {"", "float:range(float,float)", rangeFloat},
    {"", "string:format(float,string)", format},
};

}  // namespace
}  // namespace vespra
