/*
 * Holds the shared bodies that 2D and 3D entities bind. recordOf looks up the receiver and raises
 * when it is gone; tint and gettint convert between a colour integer, red in the lowest byte and
 * alpha in the highest, and four float factors; blend clamps alpha; sendmessage forwards a
 * message.
 */
#include "graphics/entity_common_methods.h"

#include <algorithm>
#include <cmath>

#include "core/messages.h"
#include "core/pending_error.h"

namespace vespra::entity_methods {

ObjectRecord* recordOf(NativeCall& c) {
  ObjectRecord* r = c.rt.objects->find(c.self);
  if (!r) c.raise(kErrBadHandle);
  return r;
}

int32_t tint(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    const uint32_t colour = static_cast<uint32_t>(c.intArg(1));
    // 0x80FF0000 gives red 0, green 0, blue 1.0 and alpha 128 / 255, about 0.502.
    e.tintRed = static_cast<float>(colour & 0xFF) / 255.0f;
    e.tintGreen = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    e.tintBlue = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    e.alpha = static_cast<float>(colour >> 24) / 255.0f;
  });
}

namespace {

uint32_t toByte(float factor) {
  // Rounds a factor back to a byte: 0.502 * 255 gives 128; results are clamped to 0..255, and NaN
  // becomes 0 because v > 0 is false.
  const double v = std::nearbyint(static_cast<double>(factor) * 255.0);
  return v > 0 ? static_cast<uint32_t>(std::min(v, 255.0)) : 0;
}

}  // namespace

int32_t gettint(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    c.returnInt(static_cast<int32_t>(toByte(e.tintRed) | toByte(e.tintGreen) << 8 | toByte(e.tintBlue) << 16 |
                                     toByte(e.alpha) << 24));
  });
}

int32_t blend(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    const float a = c.floatArg(1);
    // Alpha is clamped to 0..1, and NaN becomes 0 because both comparisons are false.
    e.alpha = a > 1 ? 1.0f : a > 0 ? a : 0.0f;
  });
}

int32_t sendmessage(NativeCall& c) {
  send(c.rt, c.self, c.objectArg(1), c.intArg(2), c.textArg(3));
  return 0;
}

}  // namespace vespra::entity_methods
