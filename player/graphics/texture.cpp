// Class `texture`: creation (blank or from an image file), the GL side, upload, filters, rescaling,
// saving, colour-key masking, pixel access and drawing on the screen.
#include "graphics/texture.h"

#include <algorithm>
#include <string>

#include "core/builtin_classes.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "graphics/construction.h"
#include "graphics/gl.h"
#include "graphics/image_file.h"
#include "graphics/scene_hooks.h"
#include "graphics/screen.h"

namespace vespra {

// Deletes the GL texture only when a GL context can be had.
TextureState::~TextureState() {
  if (glTexture && ensureGl()) glDeleteTextures(1, &glTexture);
}

// The clip corners are inclusive and cover the whole image, from 0, 0 to the largest pixel
// coordinates.
void TextureState::resetClip() {
  clipX1 = 0;
  clipY1 = 0;
  clipX2 = maxX();
  clipY2 = maxY();
}

TextureState* textureState(Runtime& rt, ObjectHandle texture) {
  return rt.objects->nativeAs<TextureState>(texture);
}

namespace {

// Makes a GL texture holding the buffer with the filter's parameters; 0 without a GL context.
uint32_t createGlTexture(const PixelImage& image, int32_t filter) {
  if (image.empty() || !ensureGl()) return 0;
  GLuint id = 0;
  glGenTextures(1, &id);
  if (!id) return 0;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, id);
  // MODULATE multiplies each texel by the current colour, so the colour sent before a draw tints
  // the texture.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Rows are unpacked with 4-byte alignment, which matches 32-bit RGBA pixels.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The mipmapped filter builds every level with GLU and blends between levels when minifying. The
  // other filters upload one level.
  if (filter == kFilterMipmapped) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, image.bufWidth, image.bufHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                      image.pixels.data());
  } else {
    const GLint f = filter == kFilterLinear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    // The whole buffer, bufWidth by bufHeight, is uploaded; texturedQuad later maps only the part
    // the image covers.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.bufWidth, image.bufHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
  }
  // Texturing is switched off again, so creating a texture leaves it disabled.
  glDisable(GL_TEXTURE_2D);
  return id;
}

// The field is zeroed even without GL, so glTextureOf later makes a new texture from the buffer.
void deleteGlTexture(TextureState& t) {
  if (t.glTexture && ensureGl()) glDeleteTextures(1, &t.glTexture);
  t.glTexture = 0;
}

// Takes a new image into the record with the fields every constructor sets.
void adopt(Runtime& rt, TextureState& t, PixelImage image, int32_t filter, StringHandle name) {
  deleteGlTexture(t);
  if (t.name) rt.strings.free(t.name);
  t.image = std::move(image);
  t.glTexture = createGlTexture(t.image, filter);
  t.filter = filter;
  t.name = name;
  t.autoRefresh = false;
  t.dirty = false;
  t.resetClip();
  t.cursorX = t.cursorY = 0;
  t.ink = 0xFFFFFFFFu;
  t.brushOp = 0;
  t.brushMask = 0xFFFFFFFFu;
  t.penDown = 0;
  t.heading = 0;
}

// Filters run from nearest to mipmapped, and sides from 1 to kLargestTextureSide.
bool validFilter(int32_t f) { return f >= kFilterNearest && f <= kFilterMipmapped; }
bool validSide(int32_t n) { return n >= 1 && n <= kLargestTextureSide; }

// Any load failure other than not-found and unsupported maps to denied.
int32_t errorFor(ImageResult r) {
  switch (r) {
    case ImageResult::kNotFound: return kErrFileNotFound;
    case ImageResult::kUnsupported: return kErrUnsupportedFormat;
    default: return kErrDenied;
  }
}

// ---- constructors ----

int32_t constructBlank(NativeCall& c) {
  // All three arguments are checked before the state exists. The turtle starts at the centre: 100
  // x 50 gives 50, 25.
  const int32_t w = c.intArg(1), h = c.intArg(2), filter = c.intArg(3);
  if (!validSide(w) || !validSide(h) || !validFilter(filter)) return failConstruction(c, kErrIllegalQuantity);
  TextureState* t = constructionState<TextureState>(c);
  if (!t) return failConstruction(c, kErrDenied);
  adopt(c.rt, *t, blankImage(w, h), filter, 0);
  t->sourceWidth = w;
  t->sourceHeight = h;
  t->turtleX = static_cast<float>(t->width()) / 2.0f;
  t->turtleY = static_cast<float>(t->height()) / 2.0f;
  return 0;
}

}  // namespace

// Works like the blank constructor with the nearest filter, for native code. Errors are raised on
// the runtime rather than on a call.
ObjectHandle makeBlankTexture(Runtime& rt, int32_t width, int32_t height) {
  if (!validSide(width) || !validSide(height)) {
    rt.error.raise(kErrIllegalQuantity);
    return 0;
  }
  const ObjectHandle h = rt.objects->create(kClassTexture);
  ObjectRecord* r = h ? rt.objects->find(h) : nullptr;
  if (!r) {
    rt.error.raise(kErrOutOfMemory);
    return 0;
  }
  auto t = std::make_unique<TextureState>();
  adopt(rt, *t, blankImage(width, height), kFilterNearest, 0);
  t->sourceWidth = width;
  t->sourceHeight = height;
  t->turtleX = static_cast<float>(width) / 2.0f;
  t->turtleY = static_cast<float>(height) / 2.0f;
  r->native = std::move(t);
  return h;
}

namespace {

// Loads into a new image first, so a failure leaves an existing texture as it was.
int32_t loadInto(NativeCall& c, TextureState& t, std::string_view path, const ImageFit& fit, int32_t filter) {
  PixelImage image;
  int32_t sw = 0, sh = 0;
  const ImageResult r = loadImageFile(path, fit, &image, &sw, &sh);
  if (r != ImageResult::kOk) return errorFor(r);
  // An empty path needs no name, so a 0 handle is an error only when the path has text.
  const StringHandle name = c.rt.strings.createFrom(path);
  if (!name && !path.empty()) return kErrOutOfMemory;
  adopt(c.rt, t, std::move(image), filter, name);
  // The image's size on disk, kept apart from width(), which the fit may have changed.
  t.sourceWidth = sw;
  t.sourceHeight = sh;
  // Halves are taken in integers here, so a 101-wide image puts the turtle at 50, where
  // constructBlank would give 50.5.
  t.turtleX = static_cast<float>(t.width() / 2);
  t.turtleY = static_cast<float>(t.height() / 2);
  return 0;
}

// rangesOk carries the caller's size checks, so every range failure gives illegal quantity before
// any state is made.
int32_t constructFromFile(NativeCall& c, std::string_view path, const ImageFit& fit, int32_t filter, bool rangesOk) {
  const std::string p(path);  // the argument's text, kept while strings may be made
  if (!rangesOk || !validFilter(filter)) return failConstruction(c, kErrIllegalQuantity);
  TextureState* t = constructionState<TextureState>(c);
  if (!t) return failConstruction(c, kErrDenied);
  if (const int32_t err = loadInto(c, *t, p, fit, filter)) return failConstruction(c, err);
  return 0;
}

int32_t constructFile(NativeCall& c) {  // (path, filter)
  // The image is loaded with the default fit.
  return constructFromFile(c, c.textArg(1), ImageFit{}, c.intArg(2), true);
}

int32_t constructFileSquare(NativeCall& c) {  // (path, size, filter)
  const int32_t size = c.intArg(2);
  // The image is fitted to a square with side size.
  return constructFromFile(c, c.textArg(1), ImageFit{ImageFit::kSquare, size, size}, c.intArg(3), validSide(size));
}

int32_t constructFileBox(NativeCall& c) {  // (path, maxW, maxH, filter)
  const int32_t mw = c.intArg(2), mh = c.intArg(3);
  // The width and height limits are fitted independently.
  return constructFromFile(c, c.textArg(1), ImageFit{ImageFit::kIndependent, mw, mh}, c.intArg(4),
                           validSide(mw) && validSide(mh));
}

TextureState* stateOf(NativeCall& c) {
  TextureState* t = textureState(c.rt, c.self);
  if (!t) c.raise(kErrBadHandle);
  return t;
}

int32_t loadimage(NativeCall& c) {
  TextureState* t = stateOf(c);
  if (!t) return 0;
  // The new image is fitted to the current size, at least 1 x 1, and keeps the texture's filter.
  // On failure the error is raised and the texture is left unchanged.
  const ImageFit fit{ImageFit::kIndependent, std::max(t->width(), 1), std::max(t->height(), 1)};
  if (const int32_t err = loadInto(c, *t, std::string(c.textArg(1)), fit, t->filter)) c.raise(err);
  return 0;
}

int32_t saveimage(NativeCall& c) {
  TextureState* t = stateOf(c);
  if (!t) return 0;
  const ImageResult r = saveImageFile(c.textArg(1), t->image);
  // Unsupported formats get their own error; every other failure is denied.
  if (r != ImageResult::kOk) c.raise(r == ImageResult::kUnsupported ? kErrUnsupportedFormat : kErrDenied);
  return 0;
}

// ---- queries and settings ----

template <int32_t TextureState::*Field>
int32_t getField(NativeCall& c) {
  // Reads a field straight from the state; used for the source size and the filter.
  if (TextureState* t = stateOf(c)) c.returnInt(t->*Field);
  return 0;
}

int32_t getwidth(NativeCall& c) {
  if (TextureState* t = stateOf(c)) c.returnInt(t->width());
  return 0;
}

int32_t getheight(NativeCall& c) {
  if (TextureState* t = stateOf(c)) c.returnInt(t->height());
  return 0;
}

// With a pixel buffer the GL texture is rebuilt from it at once. dirty is then cleared, since the
// new GL texture already holds every change.
int32_t setfilter(NativeCall& c) {
  TextureState* t = stateOf(c);
  if (!t) return 0;
  const int32_t f = c.intArg(1);
  if (!validFilter(f)) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  t->filter = f;
  if (t->hasBuffer()) {
    deleteGlTexture(*t);
    t->glTexture = createGlTexture(t->image, f);
    t->dirty = false;
  }
  return 0;
}

// Uploads only when the pixels changed since the last upload.
int32_t refresh(NativeCall& c) {
  TextureState* t = stateOf(c);
  if (t && t->dirty) uploadTexture(*t);
  return 0;
}

int32_t autorefresh(NativeCall& c) {
  TextureState* t = stateOf(c);
  if (!t) return 0;
  // Turning it on uploads any pending changes at once.
  t->autoRefresh = c.intArg(1) != 0;
  if (t->autoRefresh && t->dirty) uploadTexture(*t);
  return 0;
}

int32_t rescale(NativeCall& c) {
  TextureState* t = stateOf(c);
  if (!t) return 0;
  const int32_t w = c.intArg(1), h = c.intArg(2), f = c.intArg(3);
  // The resampling mode runs from 0 to 5 and is checked even when the size stays the same.
  if (!validSide(w) || !validSide(h) || f < 0 || f > 5) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  // No buffer or an unchanged size makes this a no-op.
  if (!t->hasBuffer() || (w == t->width() && h == t->height())) return 0;
  PixelImage scaled;
  // A failed resample raises denied and leaves the image as it was.
  if (!resampleImage(t->image, w, h, f, &scaled)) {
    c.raise(kErrDenied);
    return 0;
  }
  deleteGlTexture(*t);
  t->image = std::move(scaled);
  t->glTexture = createGlTexture(t->image, t->filter);
  // The clip is reset because the old one may lie outside the new size.
  t->resetClip();
  markDirty(*t);
  return 0;
}

int32_t mask(NativeCall& c) {
  TextureState* t = stateOf(c);
  if (!t) return 0;
  // Only the low 24 bits are compared and kept; the top byte, the alpha, is replaced. Example:
  // colour 0x123456 with alpha 0 gives every pixel with those low bits an alpha of 0.
  const uint32_t colour = static_cast<uint32_t>(c.intArg(1)) & 0x00FFFFFFu;
  const int32_t alpha = c.intArg(2);
  if (alpha < 0 || alpha > 255) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  const uint32_t a = static_cast<uint32_t>(alpha) << 24;
  for (uint32_t& p : t->image.pixels)
    if ((p & 0x00FFFFFFu) == colour) p = (p & 0x00FFFFFFu) | a;
  markDirty(*t);
  return 0;
}

// The pixel index i (row-major from the top-left) of the image, or -1 when it is outside.
int64_t bufferIndexOf(const TextureState& t, int32_t i) {
  // The product is taken in int64 so width x height can't overflow. Example: width 10 and i = 23
  // give pixel (3, 2), which image.index maps into the buffer, since the buffer may be wider than
  // the image.
  if (i < 0 || static_cast<int64_t>(i) >= static_cast<int64_t>(t.width()) * t.height()) return -1;
  return static_cast<int64_t>(t.image.index(i % t.width(), i / t.width()));
}

// An index outside the image raises illegal quantity; otherwise the pixel's 32 bits come back as
// an int.
int32_t peek(NativeCall& c) {
  TextureState* t = stateOf(c);
  if (!t) return 0;
  const int64_t at = bufferIndexOf(*t, c.intArg(1));
  if (at < 0) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  c.returnInt(static_cast<int32_t>(t->image.pixels[static_cast<size_t>(at)]));
  return 0;
}

// Writes the int's bits and marks the texture dirty, so the next refresh uploads the change.
int32_t poke(NativeCall& c) {
  TextureState* t = stateOf(c);
  if (!t) return 0;
  const int64_t at = bufferIndexOf(*t, c.intArg(1));
  if (at < 0) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  t->image.pixels[static_cast<size_t>(at)] = static_cast<uint32_t>(c.intArg(2));
  markDirty(*t);
  return 0;
}

int32_t point(NativeCall& c) {
  TextureState* t = stateOf(c);
  if (!t) return 0;
  const int32_t x = c.intArg(1), y = c.intArg(2);
  // A point outside the clip rectangle or the image gives 0 without an error.
  const bool inside = t->hasBuffer() && x >= t->clipX1 && x <= t->clipX2 && y >= t->clipY1 && y <= t->clipY2 &&
                      x >= 0 && y >= 0 && x < t->width() && y < t->height();
  c.returnInt(inside ? static_cast<int32_t>(t->image.at(x, y)) : 0);
  return 0;
}

int32_t cast(NativeCall& c) {
  // Gives the name the texture was loaded from; blank textures have name 0.
  if (TextureState* t = stateOf(c)) c.returnText(c.rt.strings.get(t->name));
  return 0;
}

// Only the GL side is freed here; free drops the name and the pixels.
int32_t destructor(NativeCall& c) {
  if (TextureState* t = textureState(c.rt, c.self)) deleteGlTexture(*t);
  return 0;
}

int32_t freeTexture(NativeCall& c) {
  if (TextureState* t = textureState(c.rt, c.self)) {
    if (t->name) c.rt.strings.free(t->name);
    t->name = 0;
    t->image = PixelImage{};
  }
  return 0;
}

// ---- the scene's texture hooks ----

void stampHook(Runtime& rt, ObjectHandle texture, int32_t x, int32_t y) {
  // These hooks let the scene reach textures by handle; each does nothing for a handle that holds
  // no texture state.
  if (TextureState* t = textureState(rt, texture)) stampTexture(*t, x, y);
}
void rectHook(Runtime& rt, ObjectHandle texture, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (TextureState* t = textureState(rt, texture)) drawTextureRect(*t, x1, y1, x2, y2);
}
void quadHook(Runtime& rt, ObjectHandle texture, const int32_t (&xy)[8]) {
  if (TextureState* t = textureState(rt, texture)) drawTextureQuad(*t, xy);
}
bool bindHook(Runtime& rt, ObjectHandle texture) {
  TextureState* t = textureState(rt, texture);
  if (!t) return false;
  // Pending changes are uploaded first when autorefresh is on, and glTextureOf makes a missing GL
  // texture.
  refreshIfAuto(*t);
  const uint32_t id = glTextureOf(*t);
  if (!id) return false;
  glBindTexture(GL_TEXTURE_2D, id);
  return true;
}

// Runs during static initialisation and installs the hooks in sceneHooks.
const bool kHooked = [] {
  SceneHooks& h = sceneHooks();
  h.stampTexture = stampHook;
  h.drawTextureRect = rectHook;
  h.drawTextureQuad = quadHook;
  h.bindTexture = bindHook;
  return true;
}();

// Gives a handler pointer for each getField instantiation.
template <int32_t TextureState::*Field>
constexpr NativeHandler kGet = getField<Field>;

const NativeBindings kBindings{
    {"texture", ":constructor(int,int,int)", constructBlank},
    {"texture", ":constructor(string,int)", constructFile},
    {"texture", ":constructor(string,int,int)", constructFileSquare},
    {"texture", ":constructor(string,int,int,int)", constructFileBox},
    {"texture", ":loadimage(string)", loadimage},
    {"texture", ":saveimage(string)", saveimage},
    {"texture", "int:getwidth()", getwidth},
    {"texture", "int:getheight()", getheight},
    {"texture", "int:getimagewidth()", kGet<&TextureState::sourceWidth>},
    {"texture", "int:getimageheight()", kGet<&TextureState::sourceHeight>},
    {"texture", "int:getfilter()", kGet<&TextureState::filter>},
    {"texture", ":setfilter(int)", setfilter},
    {"texture", ":refresh()", refresh},
    {"texture", ":autorefresh(boolean)", autorefresh},
    {"texture", ":rescale(int,int,int)", rescale},
    {"texture", ":mask(int,int)", mask},
    {"texture", "int:peek(int)", peek},
    {"texture", ":poke(int,int)", poke},
    {"texture", "int:point(int,int)", point},
    {"texture", "string:cast()", cast},
    {"texture", ":destructor()", destructor},
    {"texture", ":free()", freeTexture},
};

}  // namespace

void bindTexture2d(uint32_t id) {
  // Our contexts share their objects, and the driver then treats binding the texture already bound
  // as a change, revalidating all texture state at the next draw; asking costs nothing.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  if (static_cast<uint32_t>(bound) != id) glBindTexture(GL_TEXTURE_2D, id);
}

uint32_t glTextureOf(TextureState& t) {
  // Made on demand, for example when the texture was created without a GL context.
  if (!t.glTexture && t.hasBuffer()) t.glTexture = createGlTexture(t.image, t.filter);
  return t.glTexture;
}

void uploadTexture(TextureState& t) {
  if (t.hasBuffer() && ensureGl()) {
    // An existing GL texture is updated in place with glTexSubImage2D, keeping its name and size;
    // otherwise a new one is created.
    if (!t.glTexture) {
      t.glTexture = createGlTexture(t.image, t.filter);
    } else {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, t.glTexture);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.image.bufWidth, t.image.bufHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                      t.image.pixels.data());
      glDisable(GL_TEXTURE_2D);
    }
  }
  // dirty is cleared in every case, including when there was no buffer or no GL.
  t.dirty = false;
}

// Used before each bind, so an autorefresh texture shows its latest pixels.
void refreshIfAuto(TextureState& t) {
  if (t.autoRefresh && t.dirty) uploadTexture(t);
}

namespace {

// Binds the texture for a 2D draw; false when there is nothing to draw.
bool beginDraw(TextureState& t) {
  // Binding goes through bindTexture2d, which skips rebinding a texture that is already bound.
  refreshIfAuto(t);
  const uint32_t id = glTextureOf(t);
  if (!id) return false;
  glEnable(GL_TEXTURE_2D);
  bindTexture2d(id);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  return true;
}

void texturedQuad(const TextureState& t, const float (&v)[8]) {
  // Only the part of the buffer that the image covers is mapped: width 100 in a 128-wide buffer
  // gives tw = 0.78125.
  const float tw = static_cast<float>(t.width()) / static_cast<float>(t.image.bufWidth);
  const float th = static_cast<float>(t.height()) / static_cast<float>(t.image.bufHeight);
  // Texture coordinates for the four vertices in order; the first vertex gets (0, th) and the
  // third gets (tw, 0).
  const float tc[8] = {0, th, tw, th, tw, 0, 0, 0};
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    glTexCoord2f(tc[2 * i], tc[2 * i + 1]);
    glVertex2f(v[2 * i], v[2 * i + 1]);
  }
  glEnd();
  DrawingState& d = drawingState();
  // When the drawing state allows it, texturing is left enabled and texturingLeftOn records this;
  // otherwise it is disabled here.
  if (d.texturingMayStay)
    d.texturingLeftOn = true;
  else
    glDisable(GL_TEXTURE_2D);
}

}  // namespace

void drawTextureRect(TextureState& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!beginDraw(t)) return;
  // Corners are inclusive and may come in either order.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The +1 is done in int64 so x2 = INT32_MAX can't overflow. Example: 0, 0 to 9, 9 draws a quad
  // from 0 to 10, ten pixels a side.
  const float l = static_cast<float>(x1), r = static_cast<float>(int64_t{x2} + 1);
  const float top = static_cast<float>(y1), bottom = static_cast<float>(int64_t{y2} + 1);
  texturedQuad(t, {l, top, r, top, r, bottom, l, bottom});
}

void stampTexture(TextureState& t, int32_t x, int32_t y) {
  // Centres the texture on x, y: width 5 at x = 100 spans 98 to 102. The int64 corners are clamped
  // back into int32.
  const int64_t x1 = int64_t{x} - t.width() / 2, y1 = int64_t{y} - t.height() / 2;
  const auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  drawTextureRect(t, clamp32(x1), clamp32(y1), clamp32(x1 + t.width() - 1), clamp32(y1 + t.height() - 1));
}

// The vertices come as four x, y pairs and are drawn as given, so the quad may take any shape.
void drawTextureQuad(TextureState& t, const int32_t (&xy)[8]) {
  if (!beginDraw(t)) return;
  float v[8];
  for (int i = 0; i < 8; ++i) v[i] = static_cast<float>(xy[i]);
  texturedQuad(t, v);
}

}  // namespace vespra
