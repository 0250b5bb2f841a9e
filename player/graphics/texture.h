// Class `texture`: an RGBA image kept twice, as a pixel buffer that scripts read and draw into
// (native memory, never the arena) and as a GL texture object that the screen draws from.
// The generators, filters and the drawing canvas work on the same state through textureState().
#pragma once
#include <cstdint>

#include "core/object_store.h"
#include "core/types.h"
#include "graphics/pixel_image.h"

namespace vespra {

struct Runtime;

enum TextureFilter : int32_t { kFilterNearest = 1, kFilterLinear = 2, kFilterMipmapped = 3 };

struct TextureState : NativeState {
  ~TextureState() override;

  int32_t filter = kFilterNearest;
  StringHandle name = 0;  // the file path of a loaded texture; owned
  PixelImage image;       // the buffer; empty after free
  int32_t sourceWidth = 0, sourceHeight = 0;
  uint32_t glTexture = 0;  // 0 while no GL context could be had; made at the first draw then
  bool autoRefresh = false;
  bool dirty = false;
  // The drawing canvas: clip rectangle (inclusive), cursor, ink, brush and turtle.
  int32_t clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
  int32_t cursorX = 0, cursorY = 0;
  uint32_t ink = 0xFFFFFFFFu;
  int32_t brushOp = 0;
  uint32_t brushMask = 0xFFFFFFFFu;
  int32_t penDown = 0;
  float turtleX = 0, turtleY = 0, heading = 0;

  int32_t width() const { return image.width; }
  int32_t height() const { return image.height; }
  int32_t maxX() const { return image.width - 1; }
  int32_t maxY() const { return image.height - 1; }
  bool is256() const { return image.bufWidth == 256 && image.bufHeight == 256; }
  bool hasBuffer() const { return !image.empty(); }
  // The whole image as the clip rectangle.
  void resetClip();
};

// The state of a texture object (or of a script class derived from texture); null otherwise.
TextureState* textureState(Runtime& rt, ObjectHandle texture);

// A new blank (transparent black) texture object of width x height with nearest filtering, its GL image
// uploaded when a context can be had; 0 (with the error raised) when it cannot be made.
ObjectHandle makeBlankTexture(Runtime& rt, int32_t width, int32_t height);

// Every operation that changes the buffer calls this.
inline void markDirty(TextureState& t) { t.dirty = true; }
// Replaces level 0 of the GL image from the buffer and clears dirty.
void uploadTexture(TextureState& t);
// Uploads when both autoRefresh and dirty are set; every screen draw of a texture calls it first.
void refreshIfAuto(TextureState& t);
// The GL texture object, made now if it could not be made before; 0 without a GL context.
uint32_t glTextureOf(TextureState& t);
// Binds a GL texture on the active unit unless it is bound there already.
void bindTexture2d(uint32_t id);

// Drawing on the screen in 2D (pixel coordinates), tinted by the current colour.
void drawTextureRect(TextureState& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void stampTexture(TextureState& t, int32_t x, int32_t y);
void drawTextureQuad(TextureState& t, const int32_t (&xy)[8]);

}  // namespace vespra
