// The texture methods of the generators and filters. Each runs only on a texture whose buffer is
// 256 x 256; any other texture is left as it is, silently and not marked dirty.
#include "core/native.h"
#include "core/pending_error.h"
#include "graphics/texture.h"
#include "graphics/texture_effects.h"

namespace vespra {
namespace {

namespace fx = effects;

// The receiver's buffer when the effects apply to it; null otherwise (400 for a non-texture).
PixelImage* targetOf(NativeCall& c) {
  // A handle that is not a texture raises kErrBadHandle. An empty buffer, or one that is not 256 x
  // 256, answers null with no error.
  TextureState* t = textureState(c.rt, c.self);
  if (!t) {
    c.raise(kErrBadHandle);
    return nullptr;
  }
  return effectsApply(t->image) ? &t->image : nullptr;
}

// Looks the state up again; called only after targetOf has found a texture.
void done(NativeCall& c) { markDirty(*textureState(c.rt, c.self)); }

// Binds a kernel that takes the image, the shared work state and the method's arguments.
template <class F>
int32_t run(NativeCall& c, F kernel) {
  // The kernel only runs, and dirty is only set, when the buffer qualifies. Either way the method
  // answers 0, and the GL image is refreshed later by uploadTexture or refreshIfAuto.
  if (PixelImage* img = targetOf(c)) {
    // One EffectWork serves every texture, so each filter overwrites the same scratch copy, and
    // the pattern seed carries over from call to call.
    kernel(*img, effectWork());
    done(c);
  }
  return 0;
}

// Argument numbers count from 1 for the first parameter in each binding's signature, matching the
// reads in the calls below.
double f(NativeCall& c, int n) { return static_cast<double>(c.floatArg(n)); }
int32_t i(NativeCall& c, int n) { return c.intArg(n); }
// Any nonzero int counts as true.
bool b(NativeCall& c, int n) { return c.intArg(n) != 0; }

// Each use defines a native method whose body runs inside run(); (void)w keeps the bodies that do
// not use the work state from warning.
#define EFFECT(name, body) \
  int32_t name(NativeCall& c) { return run(c, [&](PixelImage& img, EffectWork& w) { (void)w; body; }); }

EFFECT(adjusthsv, fx::adjustHsv(img, f(c, 1), f(c, 2), f(c, 3)))
EFFECT(scalehsv, fx::scaleHsv(img, f(c, 1), f(c, 2), f(c, 3)))
EFFECT(adjustrgb, fx::adjustRgb(img, f(c, 1), f(c, 2), f(c, 3)))
EFFECT(scalergb, fx::scaleRgb(img, f(c, 1), f(c, 2), f(c, 3)))
EFFECT(invert, fx::invertRgb(img.pixels.data(), img.pixels.size()))
EFFECT(sinergb, fx::sineRgb(img, f(c, 1), f(c, 2), f(c, 3)))
EFFECT(equalizefull, fx::equalizeFull(img))
EFFECT(equalizestretch, fx::equalizeStretch(img))
EFFECT(blur, fx::blur(img, w))
EFFECT(sharpen, fx::sharpen(img, w))
EFFECT(edgehorizontal, fx::edgeHorizontal(img, w))
EFFECT(edgevertical, fx::edgeVertical(img, w))
EFFECT(emboss, fx::emboss(img, w))
EFFECT(sculpture, fx::sculpture(img, w))
EFFECT(dilate, fx::dilate(img, w))
EFFECT(erode, fx::erode(img, w))
EFFECT(median, fx::median(img, w))
EFFECT(movedistort, fx::moveDistort(img, w, i(c, 1), i(c, 2)))
EFFECT(noise, fx::noise(img, w, i(c, 1), i(c, 2)))
EFFECT(logpolar, fx::logPolar(img, w))
EFFECT(sinedistort, fx::sineDistort(img, w, f(c, 1), f(c, 2), f(c, 3), f(c, 4)))
EFFECT(tunnel, fx::tunnel(img, w, f(c, 1)))
EFFECT(twirl, fx::twirl(img, w, f(c, 1), f(c, 2)))
EFFECT(kaleidoscope, fx::kaleidoscope(img, i(c, 1)))
EFFECT(maketilable, fx::makeTilable(img, w, i(c, 1)))
EFFECT(tile, fx::tile(img, w))
EFFECT(blobs, fx::blobs(img, w, i(c, 1), i(c, 2), b(c, 3)))
EFFECT(particle, fx::particle(img, f(c, 1)))
EFFECT(sineplasma, fx::sinePlasma(img, f(c, 1), f(c, 2), f(c, 3)))
EFFECT(checkerboard, fx::checkerboard(img, static_cast<uint32_t>(i(c, 1)), static_cast<uint32_t>(i(c, 2)),
                                      i(c, 3), i(c, 4)))
EFFECT(cellmachine, fx::cellMachine(img, w, i(c, 1), i(c, 2)))
EFFECT(subplasma, fx::subPlasma(img, w, i(c, 1), i(c, 2), i(c, 3), b(c, 4)))
EFFECT(perlinnoise, fx::perlinNoise(img, w, i(c, 1), i(c, 2), i(c, 3), i(c, 4), i(c, 5), b(c, 6)))

#undef EFFECT

// A count out of range does nothing, so the texture is not marked dirty then.
int32_t pixels(NativeCall& c) {
  // Dirty is set only when scatterPixels reports that it drew.
  PixelImage* img = targetOf(c);
  if (img && fx::scatterPixels(*img, static_cast<uint32_t>(i(c, 1)), i(c, 2))) done(c);
  return 0;
}

// Each row gives the class, the method signature the script sees and its handler; the parameter
// types in each signature must match the argument reads in its handler.
const NativeBindings kBindings{
    {"texture", ":adjusthsv(float,float,float)", adjusthsv},
    {"texture", ":scalehsv(float,float,float)", scalehsv},
    {"texture", ":adjustrgb(float,float,float)", adjustrgb},
    {"texture", ":scalergb(float,float,float)", scalergb},
    {"texture", ":invert()", invert},
    {"texture", ":sinergb(float,float,float)", sinergb},
    {"texture", ":equalizefull()", equalizefull},
    {"texture", ":equalizestretch()", equalizestretch},
    {"texture", ":blur()", blur},
    {"texture", ":sharpen()", sharpen},
    {"texture", ":edgehorizontal()", edgehorizontal},
    {"texture", ":edgevertical()", edgevertical},
    {"texture", ":emboss()", emboss},
    {"texture", ":sculpture()", sculpture},
    {"texture", ":dilate()", dilate},
    {"texture", ":erode()", erode},
    {"texture", ":median()", median},
    {"texture", ":movedistort(int,int)", movedistort},
    {"texture", ":noise(int,int)", noise},
    {"texture", ":logpolar()", logpolar},
    {"texture", ":sinedistort(float,float,float,float)", sinedistort},
    {"texture", ":tunnel(float)", tunnel},
    {"texture", ":twirl(float,float)", twirl},
    {"texture", ":kaleidoscope(int)", kaleidoscope},
    {"texture", ":maketilable(int)", maketilable},
    {"texture", ":tile()", tile},
    {"texture", ":blobs(int,int,boolean)", blobs},
    {"texture", ":particle(float)", particle},
    {"texture", ":sineplasma(float,float,float)", sineplasma},
    {"texture", ":checkerboard(int,int,int,int)", checkerboard},
    {"texture", ":cellmachine(int,int)", cellmachine},
    {"texture", ":pixels(int,int)", pixels},
    {"texture", ":subplasma(int,int,int,boolean)", subplasma},
    {"texture", ":perlinnoise(int,int,int,int,int,boolean)", perlinnoise},
};

}  // namespace
}  // namespace vespra
