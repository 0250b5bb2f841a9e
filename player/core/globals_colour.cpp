// Global functions: colours, the plasma cycle and the desktop size.
#include "core/colour.h"
#include "core/globals_state.h"
#include "core/native.h"
#include "core/random.h"
#include "platform/cursor.h"

namespace vespra {

namespace {

// The packed colour's 32 bits are handed back as a signed int, so any packed value with bit 31 set
// reaches the program as a negative number.
void returnColour(NativeCall& call, uint32_t c) { call.returnInt(static_cast<int32_t>(c)); }

// Arguments are numbered from 1. The three ints are each passed through clampChannel and go to
// packColour in call order.
int32_t rgbInt(NativeCall& call) {
  returnColour(call, packColour(clampChannel(call.intArg(1)), clampChannel(call.intArg(2)),
                                clampChannel(call.intArg(3))));
  return 0;
}

// The float forms use channelFromFraction instead, the same conversion PlasmaCycle::colour applies
// to its channel fractions.
int32_t rgbFloat(NativeCall& call) {
  returnColour(call, packColour(channelFromFraction(call.floatArg(1)), channelFromFraction(call.floatArg(2)),
                                channelFromFraction(call.floatArg(3))));
  return 0;
}

int32_t rgbaInt(NativeCall& call) {
  returnColour(call, packColour(clampChannel(call.intArg(1)), clampChannel(call.intArg(2)),
                                clampChannel(call.intArg(3)), clampChannel(call.intArg(4))));
  return 0;
}

int32_t rgbaFloat(NativeCall& call) {
  returnColour(call, packColour(channelFromFraction(call.floatArg(1)), channelFromFraction(call.floatArg(2)),
                                channelFromFraction(call.floatArg(3)), channelFromFraction(call.floatArg(4))));
  return 0;
}

// Three separate draws are taken from the shared generator, so every call also advances the
// sequence that rnd and range read.
int32_t randomColour(NativeCall& call) {
  RandomGenerator& g = sharedRandom();
  const int32_t r = g.between(0, 255);
  const int32_t gr = g.between(0, 255);
  const int32_t b = g.between(0, 255);
  returnColour(call, packColour(r, gr, b));
  return 0;
}

// Only reads the cycle; advance runs elsewhere, so two calls between advances return the same
// colour.
int32_t plasmaColour(NativeCall& call) {
  returnColour(call, plasmaCycle().colour());
  return 0;
}

// Darken is lighten with the factor negated: darken(c, 0.2) calls scaleColour(c, -0.2). The
// colour's int bits are taken as uint32_t unchanged.
int32_t darken(NativeCall& call) {
  returnColour(call, scaleColour(static_cast<uint32_t>(call.intArg(1)), -double{call.floatArg(2)}));
  return 0;
}

int32_t lighten(NativeCall& call) {
  returnColour(call, scaleColour(static_cast<uint32_t>(call.intArg(1)), call.floatArg(2)));
  return 0;
}

int32_t desktopWidth(NativeCall& call) {
  call.returnInt(platform::desktopWidth());
  return 0;
}

int32_t desktopHeight(NativeCall& call) {
  call.returnInt(platform::desktopHeight());
  return 0;
}

// Handlers are registered under class "" by their signature text, which is how the native entries
// of GlobalFunctionTable find them.
const NativeBindings bindings{
    {"", "int:getdesktopwidth()", desktopWidth},
    {"", "int:getdesktopheight()", desktopHeight},
    {"", "int:rgb(int,int,int)", rgbInt},
    {"", "int:rgb(float,float,float)", rgbFloat},
    {"", "int:rgba(int,int,int,int)", rgbaInt},
    {"", "int:rgba(float,float,float,float)", rgbaFloat},
    {"", "int:getrandomcolor()", randomColour},
    {"", "int:getplasmacolor()", plasmaColour},
    {"", "int:darken(int,float)", darken},
    {"", "int:lighten(int,float)", lighten},
};

}  // namespace
}  // namespace vespra
