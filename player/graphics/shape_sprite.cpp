// Classes `shape` (a line, rectangle or ellipse with line colour, width and optional fill) and
// `sprite` (a texture centred on its position that moves by angle and speed and wraps at the screen
// edges, with box and pixel-exact collisions). Both are 2D entities.
#include <algorithm>
#include <cmath>

#include "core/builtin_classes.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "graphics/construction.h"
#include "graphics/gl.h"
#include "graphics/primitives.h"
#include "graphics/screen.h"
#include "graphics/shape_sprite.h"
#include "graphics/texture.h"

namespace vespra {

namespace {

// Used only by spriteUpdate, to turn the move angle from degrees into radians for sin and cos.
constexpr double kPi = 3.14159265358979323846;

// Fetches the calling object's native state as a T. When the object holds no state of that type it
// raises the bad-handle error and gives null, so each caller just returns on null.
template <typename T>
T* stateOf(NativeCall& c) {
  T* s = c.rt.objects->nativeAs<T>(c.self);
  if (!s) c.raise(kErrBadHandle);
  return s;
}

// ---- shape ----

enum ShapeKind : int32_t { kLine = 1, kRectangle = 2, kRectangleToo = 3, kEllipse = 4 };

// State of a shape: its kind, two corner points, the line width in pixels and two colours. The
// points are the ends of a line or the opposite corners of a rectangle or of the ellipse's
// bounding box. A fill colour of 0 draws no fill.
struct ShapeState : NativeState {
  int32_t kind = kLine;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t lineWidth = 1;
  uint32_t lineColor = 0xFFFFFFFFu;
  uint32_t fillColor = 0;
};

// The kind is checked before any state is made, so a bad kind fails the construction with illegal
// quantity. Arguments 2 to 5 are the corners, and the state is reset first so every other field
// starts at its default whatever the state held before.
int32_t shapeConstruct(NativeCall& c) {
  const int32_t kind = c.intArg(1);
  if (kind < kLine || kind > kEllipse) return failConstruction(c, kErrIllegalQuantity);
  ShapeState* s = constructionState<ShapeState>(c);
  if (!s) return failConstruction(c, kErrDenied);
  *s = ShapeState{};
  s->kind = kind;
  s->x1 = c.intArg(2);
  s->y1 = c.intArg(3);
  s->x2 = c.intArg(4);
  s->y2 = c.intArg(5);
  return 0;
}

// Replaces both corners at once and checks nothing; a bad handle only raises through stateOf.
int32_t setcoords(NativeCall& c) {
  if (ShapeState* s = stateOf<ShapeState>(c)) {
    s->x1 = c.intArg(1);
    s->y1 = c.intArg(2);
    s->x2 = c.intArg(3);
    s->y2 = c.intArg(4);
  }
  return 0;
}

// A width of zero or less raises illegal quantity and keeps the old width; shapeRender later caps
// the value it passes to GL.
int32_t setlinewidth(NativeCall& c) {
  ShapeState* s = stateOf<ShapeState>(c);
  if (!s) return 0;
  if (c.intArg(1) <= 0) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  s->lineWidth = c.intArg(1);
  return 0;
}

// One template serves the colour setters: the script's int is cast to the field type, so a
// negative int keeps its bit pattern as a uint32 colour.
template <typename Field, Field ShapeState::*F>
int32_t setShapeField(NativeCall& c) {
  if (ShapeState* s = stateOf<ShapeState>(c)) s->*F = static_cast<Field>(c.intArg(1));
  return 0;
}

// Casts back to int32, so a colour with its top bit set comes back as a negative int with the same
// bits.
template <typename Field, Field ShapeState::*F>
int32_t getShapeField(NativeCall& c) {
  if (ShapeState* s = stateOf<ShapeState>(c)) c.returnInt(static_cast<int32_t>(s->*F));
  return 0;
}

// Draws nothing without a state or an open screen. Rectangles and ellipses draw the fill first and
// the outline over it, each after sendColour. The kind is checked at construction, so the switch
// only meets the listed kinds.
int32_t shapeRender(NativeCall& c) {
  ShapeState* s = stateOf<ShapeState>(c);
  if (!s || !screenOpen()) return 0;
  // Capped at 1 << 16, so a huge int width still gives GL a moderate float.
  glLineWidth(static_cast<float>(std::min(s->lineWidth, 1 << 16)));
  switch (s->kind) {
    case kLine:
      sendColour(s->lineColor);
      drawLine2d(s->x1, s->y1, s->x2, s->y2);
      break;
    // Kinds 2 and 3 draw the same way.
    case kRectangle:
    case kRectangleToo:
      // Any non-zero fill colour fills, whatever its top byte holds.
      if (s->fillColor) {
        sendColour(s->fillColor);
        drawFilledRect2d(s->x1, s->y1, s->x2, s->y2);
      }
      sendColour(s->lineColor);
      drawRectOutline2d(s->x1, s->y1, s->x2, s->y2);
      break;
    case kEllipse: {
      // Radii are half the corner spans, worked in int64 so the difference of two extreme int32
      // corners can't overflow. For x1 = 10 and x2 = 30 this gives rx = 10 and a centre x of 20.
      const int64_t rx = (int64_t{s->x2} - s->x1) / 2, ry = (int64_t{s->y2} - s->y1) / 2;
      const float cx = static_cast<float>(s->x1 + rx), cy = static_cast<float>(s->y1 + ry);
      if (s->fillColor) {
        sendColour(s->fillColor);
        drawEllipse2d(cx, cy, static_cast<float>(rx), static_cast<float>(ry), true);
      }
      sendColour(s->lineColor);
      drawEllipse2d(cx, cy, static_cast<float>(rx), static_cast<float>(ry), false);
      break;
    }
  }
  return 0;
}

// ---- sprite ----

struct SpriteState : NativeState {
  ObjectHandle texture = 0;  // a counted reference
  // The drawn size. It starts at the texture's size, but resize and the sized constructor can set
  // it apart from the texture, and collisions ignore it.
  int32_t width = 0, height = 0;
  // Angle in degrees and speed in pixels per update; movespr sets them and spriteUpdate applies
  // them.
  float moveAngle = 0, moveSpeed = 0;
};

// The texture's own size, 0 x 0 for none.
void sizeOfTexture(Runtime& rt, ObjectHandle t, int32_t* w, int32_t* h) {
  // A handle that holds no texture state counts as none and gives 0 x 0.
  const TextureState* ts = t ? textureState(rt, t) : nullptr;
  *w = ts ? ts->width() : 0;
  *h = ts ? ts->height() : 0;
}

// Takes a counted reference to a new texture and gives up the old one.
void holdTexture(Runtime& rt, SpriteState& s, ObjectHandle t) {
  // A handle that is no longer in the store is treated as no texture and is not counted.
  if (t && !rt.objects->valid(t)) t = 0;
  // The new reference is taken before the old one is released, so setting the texture a sprite
  // already holds never drops its count to zero in between.
  if (t) rt.objects->addRef(t);
  const ObjectHandle old = s.texture;
  s.texture = t;
  if (old) rt.objects->release(old);
}

// Takes the texture from argument 1 and the sprite's size from it. A missing texture yields a 0 x
// 0 sprite, which spriteRender skips.
int32_t spriteConstruct(NativeCall& c) {
  SpriteState* s = constructionState<SpriteState>(c);
  if (!s) return failConstruction(c, kErrDenied);
  holdTexture(c.rt, *s, c.objectArg(1));
  sizeOfTexture(c.rt, s->texture, &s->width, &s->height);
  return 0;
}

// The sizes are checked before the state exists. The given size is kept even when the texture's
// own size differs, so drawTextureRect spreads the texture over it.
int32_t spriteConstructSized(NativeCall& c) {
  const int32_t w = c.intArg(2), h = c.intArg(3);
  if (w < 0 || h < 0) return failConstruction(c, kErrIllegalQuantity);
  SpriteState* s = constructionState<SpriteState>(c);
  if (!s) return failConstruction(c, kErrDenied);
  holdTexture(c.rt, *s, c.objectArg(1));
  s->width = w;
  s->height = h;
  return 0;
}

// Switching texture also resets the size to the new texture's, dropping any earlier resize.
int32_t settexture(NativeCall& c) {
  if (SpriteState* s = stateOf<SpriteState>(c)) {
    holdTexture(c.rt, *s, c.objectArg(1));
    sizeOfTexture(c.rt, s->texture, &s->width, &s->height);
  }
  return 0;
}

// Hands the script its own counted reference, taken here. A held handle that has stopped being
// valid comes back as 0.
int32_t gettexture(NativeCall& c) {
  SpriteState* s = stateOf<SpriteState>(c);
  if (!s) return 0;
  const ObjectHandle t = c.rt.objects->valid(s->texture) ? s->texture : 0;
  if (t) c.rt.objects->addRef(t);
  c.returnInt(static_cast<int32_t>(t));
  return 0;
}

// Negative sizes raise before anything else. With no texture held the call changes nothing, even
// for a valid size.
int32_t resize(NativeCall& c) {
  SpriteState* s = stateOf<SpriteState>(c);
  if (!s) return 0;
  const int32_t w = c.intArg(1), h = c.intArg(2);
  if (w < 0 || h < 0) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  if (!s->texture) return 0;
  s->width = w;
  s->height = h;
  return 0;
}

// Both getters report the drawn size, not the texture's.
int32_t getwidth(NativeCall& c) {
  if (SpriteState* s = stateOf<SpriteState>(c)) c.returnInt(s->width);
  return 0;
}
int32_t getheight(NativeCall& c) {
  if (SpriteState* s = stateOf<SpriteState>(c)) c.returnInt(s->height);
  return 0;
}

// Argument 1 is the angle in degrees and argument 2 the speed. The negated range test also rejects
// NaN, and a rejected speed leaves both angle and speed unchanged.
int32_t movespr(NativeCall& c) {
  SpriteState* s = stateOf<SpriteState>(c);
  if (!s) return 0;
  const float speed = c.floatArg(2);
  if (!(speed >= 0 && speed <= 15)) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  s->moveAngle = c.floatArg(1);
  s->moveSpeed = speed;
  return 0;
}

// The collision box of a sprite: its texture's size around the floor of its position.
struct Box {
  // Held in int64 so subtracting half the size from a floored position, and adding the size back,
  // cannot overflow.
  int64_t left, top, width, height;
  TextureState* texture;
};

// Needs an object record for the position, a sprite state, a texture and that texture's pixel
// buffer. The box uses the texture's own size, so resize doesn't change collisions. Example:
// position (100.7, 50.2) with a 20 x 10 texture gives left 90 and top 45.
bool boxOf(Runtime& rt, ObjectHandle sprite, Box* box) {
  ObjectRecord* r = rt.objects->find(sprite);
  SpriteState* s = rt.objects->nativeAs<SpriteState>(sprite);
  if (!r || !s || !s->texture) return false;
  TextureState* t = textureState(rt, s->texture);
  if (!t || !t->hasBuffer()) return false;
  // The bound keeps the cast to int64 within range.
  const auto floorOf = [](float v) {
    const double f = std::floor(static_cast<double>(v));
    return f >= -9e15 && f <= 9e15 ? static_cast<int64_t>(f) : 0;  // NaN and huge positions collide nowhere useful
  };
  *box = Box{floorOf(r->entity.posX) - t->width() / 2, floorOf(r->entity.posY) - t->height() / 2, t->width(),
             t->height(), t};
  return true;
}

// The intervals are half-open, so boxes that only share an edge do not overlap: left 0 with width
// 10 against left 10 gives false.
bool overlap(const Box& a, const Box& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

// The caller's own state is checked first so a bad self raises. The result is false when the
// argument is null or either sprite has no usable box.
int32_t hit(NativeCall& c) {
  Box a{}, b{};
  if (!stateOf<SpriteState>(c)) return 0;
  c.returnBool(c.objectArg(1) && boxOf(c.rt, c.self, &a) && boxOf(c.rt, c.objectArg(1), &b) && overlap(a, b));
  return 0;
}

// False is set up front, so each early return reports no hit.
int32_t hitex(NativeCall& c) {
  Box a{}, b{};
  if (!stateOf<SpriteState>(c)) return 0;
  c.returnBool(false);
  if (!c.objectArg(1) || !boxOf(c.rt, c.self, &a) || !boxOf(c.rt, c.objectArg(1), &b) || !overlap(a, b)) return 0;
  // This is the intersection of the two boxes in screen coordinates. Each pixel in it is turned
  // into each texture's local coordinates by subtracting that box's corner.
  const int64_t x1 = std::max(a.left, b.left), x2 = std::min(a.left + a.width, b.left + b.width);
  const int64_t y1 = std::max(a.top, b.top), y2 = std::min(a.top + a.height, b.top + b.height);
  for (int64_t y = y1; y < y2; ++y)
    for (int64_t x = x1; x < x2; ++x) {
      const uint32_t pa = a.texture->image.at(static_cast<int32_t>(x - a.left), static_cast<int32_t>(y - a.top));
      const uint32_t pb = b.texture->image.at(static_cast<int32_t>(x - b.left), static_cast<int32_t>(y - b.top));
      // A pixel counts as solid when its top byte, the alpha, is non-zero. The scan stops at the
      // first pixel that is solid in both textures.
      if ((pa >> 24) && (pb >> 24)) {
        c.returnBool(true);
        return 0;
      }
    }
  return 0;
}

int32_t spriteRender(NativeCall& c) {
  SpriteState* s = stateOf<SpriteState>(c);
  // A sprite of no width or height draws nothing (its corners would otherwise turn inside out).
  if (!s || !screenOpen() || s->width <= 0 || s->height <= 0) return 0;
  TextureState* t = s->texture ? textureState(c.rt, s->texture) : nullptr;
  if (!t) return 0;
  // The rectangle is centred on the origin with inclusive corners: width 5 gives x0 = -2 and a
  // right edge of 2, which is five columns.
  const int32_t x0 = -(s->width / 2), y0 = -(s->height / 2);
  drawTextureRect(*t, x0, y0, x0 + s->width - 1, y0 + s->height - 1);
  return 0;
}

// Moves by speed along the angle. 0 degrees is up the screen and 90 is to the right, because y
// falls by the cosine. A sprite wholly past one edge reappears just beyond the opposite edge.
int32_t spriteUpdate(NativeCall& c) {
  SpriteState* s = stateOf<SpriteState>(c);
  ObjectRecord* r = c.rt.objects->find(c.self);
  if (!s || !r) return 0;
  const double hw = s->width / 2.0, hh = s->height / 2.0;
  const double angle = kPi * s->moveAngle / 180.0;
  double x = r->entity.posX + s->moveSpeed * std::sin(angle);
  double y = r->entity.posY - s->moveSpeed * std::cos(angle);
  // Example: width 20 on a 640-wide screen gives hw = 10, so an x below -10 jumps to 650 and an x
  // of 650 or more jumps to -10.
  const double sw = screenRecord().screenWidth, sh = screenRecord().screenHeight;
  if (x < -hw)
    x = hw + sw;
  else if (x >= hw + sw)
    x = -hw;
  if (y < -hh)
    y = hh + sh;
  else if (y >= hh + sh)
    y = -hh;
  // The new position is worked out in double and stored back as float.
  r->entity.posX = static_cast<float>(x);
  r->entity.posY = static_cast<float>(y);
  return 0;
}

// Releases the held texture through holdTexture. Unlike stateOf, this raises nothing when the
// state is gone.
int32_t spriteFree(NativeCall& c) {
  if (SpriteState* s = c.rt.objects->nativeAs<SpriteState>(c.self)) holdTexture(c.rt, *s, 0);
  return 0;
}

// Maps each class name and signature string to its handler; the shape colour accessors share the
// setShapeField and getShapeField templates.
const NativeBindings kBindings{
    {"shape", ":constructor(int,int,int,int,int)", shapeConstruct},
    {"shape", ":setcoords(int,int,int,int)", setcoords},
    {"shape", ":setlinewidth(int)", setlinewidth},
    {"shape", "int:getlinewidth()", getShapeField<int32_t, &ShapeState::lineWidth>},
    {"shape", ":setlinecolor(int)", setShapeField<uint32_t, &ShapeState::lineColor>},
    {"shape", "int:getlinecolor()", getShapeField<uint32_t, &ShapeState::lineColor>},
    {"shape", ":setfillcolor(int)", setShapeField<uint32_t, &ShapeState::fillColor>},
    {"shape", "int:getfillcolor()", getShapeField<uint32_t, &ShapeState::fillColor>},
    {"shape", ":render()", shapeRender},
    {"sprite", ":constructor(texture)", spriteConstruct},
    {"sprite", ":constructor(texture,int,int)", spriteConstructSized},
    {"sprite", ":settexture(texture)", settexture},
    {"sprite", "texture:gettexture()", gettexture},
    {"sprite", ":resize(int,int)", resize},
    {"sprite", "int:getwidth()", getwidth},
    {"sprite", "int:getheight()", getheight},
    {"sprite", ":movespr(float,float)", movespr},
    {"sprite", "boolean:hit(sprite)", hit},
    {"sprite", "boolean:hitex(sprite)", hitex},
    {"sprite", ":render()", spriteRender},
    {"sprite", ":update()", spriteUpdate},
    {"sprite", ":free()", spriteFree},
};

}  // namespace

// Creates the object outside a script constructor, so the state is built here and attached only
// after it holds the texture. A failed create gives handle 0, no record and the out-of-memory
// error.
ObjectHandle makeSprite(Runtime& rt, ObjectHandle texture) {
  const ObjectHandle h = rt.objects->create(kClassSprite);
  ObjectRecord* r = h ? rt.objects->find(h) : nullptr;
  if (!r) {
    rt.error.raise(kErrOutOfMemory);
    return 0;
  }
  auto s = std::make_unique<SpriteState>();
  holdTexture(rt, *s, texture);
  sizeOfTexture(rt, s->texture, &s->width, &s->height);
  r->native = std::move(s);
  return h;
}

}  // namespace vespra
