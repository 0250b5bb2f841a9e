// Classes `font3d` (an installed font turned into extruded polygon glyphs, one display list per
// character 32..127) and `text3d` (a 3D entity showing one line in such a font), and printing in a 3D
// font for gxprint.
//
// Glyphs are measured in ems: one em is one unit, the pen starts at the origin on the baseline, the
// front face lies at z = 0 facing +z and the extrusion goes towards -z. Each list draws its glyph and
// then moves the pen by the glyph's advance. Outlines come from the glyph rasteriser
// (platform/font_face.h); the GLU tessellator fills them.
#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/native.h"
#include "core/number_text.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "graphics/gl.h"
#include "graphics/scene_hooks.h"
#include "graphics/screen.h"
#include "graphics/texture.h"
#include "platform/font_face.h"

namespace vespra {

namespace {

constexpr int32_t kFirstChar = 32, kLastChar = 127, kCharCount = kLastChar - kFirstChar + 1;
// Outlines are read at this many pixels per em and scaled down to one unit per em: the size asked
// for changes nothing of the shape, and this keeps 1/16384 em of precision.
constexpr int kOutlineEm = 256;
// A deviation of 0 stands for one design unit of a usual TrueType em (2048 units).
constexpr float kFinestDeviation = 1.0f / 2048.0f;

struct GlyphMetrics {
  float blackBoxX = 0, blackBoxY = 0;
  float originX = 0, originY = 0;  // the black box's top-left corner from the pen
  float cellIncX = 0, cellIncY = 0;
};

struct Font3dState final : NativeState {
  ~Font3dState() override { deleteLists(); }
  void deleteLists() {
    if (listBase && ensureGl()) glDeleteLists(listBase, kCharCount);
    listBase = 0;
  }

  std::string fontName;
  int32_t pointSize = 0;
  int32_t bold = 0, italic = 0;
  uint32_t listBase = 0;  // lists listBase .. listBase + 95 draw the characters 32..127
  std::array<GlyphMetrics, kCharCount> metrics{};
};

Font3dState* font3dState(Runtime& rt, ObjectHandle font) { return font ? rt.objects->nativeAs<Font3dState>(font) : nullptr; }

// ---- tessellation ----

// Triangles of a glyph's faces, from the GLU tessellator. An edge-flag callback makes GLU hand out
// separate triangles only.
struct Tessellation {
  std::deque<std::array<GLdouble, 3>> points;  // stable addresses for GLU, combined points included
  std::vector<const GLdouble*> triangles;      // three per triangle, counter-clockwise seen from +z
  bool failed = false;
};

void GLAPIENTRY tessBegin(GLenum, void*) {}
void GLAPIENTRY tessEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY tessVertex(void* vertex, void* data) {
  static_cast<Tessellation*>(data)->triangles.push_back(static_cast<const GLdouble*>(vertex));
}
void GLAPIENTRY tessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
  auto* t = static_cast<Tessellation*>(data);
  t->points.push_back({coords[0], coords[1], coords[2]});
  *out = t->points.back().data();
}
void GLAPIENTRY tessError(GLenum, void* data) { static_cast<Tessellation*>(data)->failed = true; }

using GluCallback = void(GLAPIENTRY*)();

bool tessellate(const platform::GlyphOutline& outline, Tessellation& t) {
  GLUtesselator* tess = gluNewTess();
  if (!tess) return false;
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<GluCallback>(tessBegin));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<GluCallback>(tessEdgeFlag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<GluCallback>(tessVertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<GluCallback>(tessCombine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<GluCallback>(tessError));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, outline.evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0, 0, 1);
  gluTessBeginPolygon(tess, &t);
  for (const auto& contour : outline.contours) {
    gluTessBeginContour(tess);
    for (const platform::OutlinePoint& p : contour) {
      t.points.push_back({p.x / static_cast<double>(kOutlineEm), p.y / static_cast<double>(kOutlineEm), 0.0});
      gluTessVertex(tess, t.points.back().data(), t.points.back().data());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  if (t.triangles.size() % 3) t.failed = true;
  return !t.failed;
}

// Twice the signed area of all contours: negative when they run clockwise (y up), as TrueType fills.
double signedArea(const platform::GlyphOutline& outline) {
  double sum = 0;
  for (const auto& c : outline.contours)
    for (size_t i = 0; i < c.size(); ++i) {
      const auto& p = c[i];
      const auto& q = c[(i + 1) % c.size()];
      sum += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
  return sum;
}

// Records the glyph's faces and sides into the display list being compiled.
void emitGlyph(const platform::GlyphOutline& outline, const Tessellation& faces, float extrusion) {
  const float em = static_cast<float>(kOutlineEm);
  glBegin(GL_TRIANGLES);
  glNormal3f(0, 0, 1);
  for (const GLdouble* v : faces.triangles) glVertex3d(v[0], v[1], 0);
  if (extrusion != 0) {
    glNormal3f(0, 0, -1);
    for (size_t i = faces.triangles.size(); i >= 3; i -= 3)
      for (size_t k = 1; k <= 3; ++k) glVertex3d(faces.triangles[i - k][0], faces.triangles[i - k][1], -extrusion);
  }
  glEnd();
  if (extrusion == 0) return;
  // The solid lies right of a clockwise contour's direction and left of a counter-clockwise one's.
  const bool clockwise = signedArea(outline) < 0;
  glBegin(GL_QUADS);
  for (const auto& c : outline.contours) {
    for (size_t i = 0; i < c.size(); ++i) {
      const float px = c[i].x / em, py = c[i].y / em;
      const float qx = c[(i + 1) % c.size()].x / em, qy = c[(i + 1) % c.size()].y / em;
      float nx = clockwise ? -(qy - py) : qy - py, ny = clockwise ? qx - px : -(qx - px);
      const float length = std::sqrt(nx * nx + ny * ny);
      if (!(length > 0)) continue;
      glNormal3f(nx / length, ny / length, 0);
      if (clockwise) {
        glVertex3f(px, py, 0);
        glVertex3f(qx, qy, 0);
        glVertex3f(qx, qy, -extrusion);
        glVertex3f(px, py, -extrusion);
      } else {
        glVertex3f(px, py, 0);
        glVertex3f(px, py, -extrusion);
        glVertex3f(qx, qy, -extrusion);
        glVertex3f(qx, qy, 0);
      }
    }
  }
  glEnd();
}

// Builds the 96 lists and metrics; false (nothing left behind) when a step fails.
bool buildGlyphs(Font3dState& s, const platform::FontFace& face, float deviation, float extrusion) {
  if (!ensureGl()) return false;
  for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
  }  // errors of earlier calls must not read as ours
  const GLuint base = glGenLists(kCharCount);
  if (!base) return false;
  const float tolerance = (deviation > kFinestDeviation ? deviation : kFinestDeviation) * kOutlineEm;
  for (int32_t c = kFirstChar; c <= kLastChar; ++c) {
    platform::GlyphOutline outline;
    Tessellation faces;
    // A glyph the font cannot give (or the tessellator cannot fill) keeps its advance and draws its
    // sides only; a character without any outline draws nothing.
    if (face.glyphOutline(static_cast<uint8_t>(c), tolerance, outline) && !outline.contours.empty() &&
        !tessellate(outline, faces))
      faces.triangles.clear();
    GlyphMetrics& m = s.metrics[static_cast<size_t>(c - kFirstChar)];
    const float em = static_cast<float>(kOutlineEm);
    m.cellIncX = outline.advance / em;
    m.cellIncY = 0;
    m.blackBoxX = (outline.maxX - outline.minX) / em;
    m.blackBoxY = (outline.maxY - outline.minY) / em;
    m.originX = outline.minX / em;
    m.originY = outline.maxY / em;
    glNewList(base + static_cast<GLuint>(c - kFirstChar), GL_COMPILE);
    if (!outline.contours.empty()) emitGlyph(outline, faces, extrusion);
    glTranslatef(m.cellIncX, m.cellIncY, 0);
    glEndList();
  }
  if (glGetError() == GL_OUT_OF_MEMORY) {
    glDeleteLists(base, kCharCount);
    return false;
  }
  s.listBase = base;
  return true;
}

const GlyphMetrics* glyph(const Font3dState& s, int32_t code) {
  if (code < kFirstChar || code > kLastChar) return nullptr;
  return &s.metrics[static_cast<size_t>(code - kFirstChar)];
}

float stringWidth(const Font3dState& s, std::string_view text) {
  float w = 0;
  for (unsigned char ch : text)
    if (const GlyphMetrics* m = glyph(s, ch)) w += m->cellIncX;
  return w;
}

float stringHeight(const Font3dState& s, std::string_view text) {
  float h = 0;
  bool any = false;
  for (unsigned char ch : text)
    if (const GlyphMetrics* m = glyph(s, ch)) h = any ? std::max(h, m->cellIncY) : m->cellIncY, any = true;
  return h;
}

// One list call per character 32..127 from (x, y); other bytes draw nothing and do not move the pen
// (the font has no lists for them, and their numbers may belong to other fonts).
void drawText3d(const Font3dState& s, float x, float y, std::string_view text) {
  if (!s.listBase || text.empty()) return;
  glPushMatrix();
  glTranslatef(x, y, 0);
  for (unsigned char ch : text)
    if (ch >= kFirstChar && ch <= kLastChar) glCallList(s.listBase + (ch - kFirstChar));
  glPopMatrix();
}

void drawText3dTextured(Runtime& rt, const Font3dState& s, ObjectHandle texture, float x, float y,
                        std::string_view text) {
  TextureState* t = textureState(rt, texture);
  const GLuint id = t ? glTextureOf(*t) : 0;
  if (!id) {
    drawText3d(s, x, y, text);
    return;
  }
  refreshIfAuto(*t);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  drawText3d(s, x, y, text);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_2D);
}

void print3d(Runtime& rt, ObjectHandle font, ObjectHandle texture, float x, float y, std::string_view text) {
  const Font3dState* s = font3dState(rt, font);
  if (!s) return;
  if (texture)
    drawText3dTextured(rt, *s, texture, x, y, text);
  else
    drawText3d(*s, x, y, text);
}

// ---- font3d methods ----

// A failed constructor frees the new object and the construction yields null, the error standing.
int32_t failConstruction(NativeCall& c, int32_t code) {
  c.raise(code);
  c.rt.objects->release(c.self);
  c.returnInt(0);
  return 0;
}

int32_t font3dConstruct(NativeCall& c) {
  ObjectRecord* r = c.rt.objects->find(c.self);
  if (!r || (r->native && !dynamic_cast<Font3dState*>(r->native.get()))) {
    c.raise(kErrBadHandle);  // not a font3d: its owner's state stays as it is
    return 0;
  }
  const std::string name(c.textArg(1));
  const int32_t points = c.intArg(2);
  const bool bold = c.intArg(3) != 0, italic = c.intArg(4) != 0;
  float deviation = c.floatArg(5), extrusion = c.floatArg(6);
  if (!std::isfinite(deviation) || deviation < 0) deviation = 0;
  if (!std::isfinite(extrusion)) extrusion = 0;
  const auto face = platform::FontFace::openFamily(name, kOutlineEm, bold, italic);
  if (!face) return failConstruction(c, kErrDenied);
  auto s = std::make_unique<Font3dState>();
  s->fontName = name;
  s->pointSize = points;
  s->bold = bold;
  s->italic = italic;
  if (!buildGlyphs(*s, *face, deviation, extrusion)) return failConstruction(c, kErrDenied);
  r->native = std::move(s);  // an earlier state of this object goes, lists and all
  return 0;
}

Font3dState* fontOf(NativeCall& c) {
  Font3dState* s = font3dState(c.rt, c.self);
  if (!s) c.raise(kErrBadHandle);
  return s;
}

int32_t getcharwidth(NativeCall& c) {
  if (const Font3dState* s = fontOf(c)) {
    const GlyphMetrics* m = glyph(*s, c.intArg(1));
    c.returnFloat(m ? m->cellIncX : 0.0);
  }
  return 0;
}

int32_t getcharheight(NativeCall& c) {
  if (const Font3dState* s = fontOf(c)) {
    const GlyphMetrics* m = glyph(*s, c.intArg(1));
    c.returnFloat(m ? m->cellIncY : 0.0);
  }
  return 0;
}

int32_t getstringwidth(NativeCall& c) {
  if (const Font3dState* s = fontOf(c)) c.returnFloat(stringWidth(*s, c.textArg(1)));
  return 0;
}

int32_t getstringheight(NativeCall& c) {
  if (const Font3dState* s = fontOf(c)) c.returnFloat(stringHeight(*s, c.textArg(1)));
  return 0;
}

int32_t font3dDestructor(NativeCall& c) {
  if (Font3dState* s = font3dState(c.rt, c.self)) s->deleteLists();
  return 0;
}

int32_t font3dFree(NativeCall& c) {
  if (Font3dState* s = font3dState(c.rt, c.self)) s->fontName = std::string();
  return 0;
}

// ---- text3d ----

struct Text3dState final : NativeState {
  std::string text;
  uint32_t textColor = 0xFFFFFFFFu;
  ObjectHandle font = 0;     // a counted reference, 0 for none
  ObjectHandle texture = 0;  // a counted reference, 0 for none
  int32_t halign = 0, valign = 0;
  float width = 0, height = 0, offsetX = 0, offsetY = 0;
};

Text3dState* textOf(NativeCall& c, bool make = false) {
  ObjectRecord* r = c.rt.objects->find(c.self);
  if (r && make && !r->native) r->native = std::make_unique<Text3dState>();
  Text3dState* s = r ? dynamic_cast<Text3dState*>(r->native.get()) : nullptr;
  if (!s) c.raise(kErrBadHandle);
  return s;
}

// Takes a counted reference to a new object and gives up the old one.
void hold(Runtime& rt, ObjectHandle& slot, ObjectHandle h) {
  if (h && !rt.objects->valid(h)) h = 0;
  if (h) rt.objects->addRef(h);
  const ObjectHandle old = slot;
  slot = h;
  if (old) rt.objects->release(old);
}

float alignedOffset(int32_t sign, float size) { return sign < 0 ? 0.0f : sign == 0 ? -size / 2 : -size; }

void layout(Runtime& rt, Text3dState& s) {
  const Font3dState* f = font3dState(rt, s.font);
  s.width = f ? stringWidth(*f, s.text) : 0;
  s.height = f ? stringHeight(*f, s.text) : 0;
  s.offsetX = f ? alignedOffset(s.halign, s.width) : 0;
  s.offsetY = f ? alignedOffset(s.valign, s.height) : 0;
}

int32_t sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

int32_t text3dConstruct(NativeCall& c) {
  Text3dState* s = textOf(c, true);
  if (!s) return 0;
  s->text = std::string(c.textArg(1));
  layout(c.rt, *s);
  return 0;
}

int32_t text3dConstructWithFont(NativeCall& c) {
  Text3dState* s = textOf(c, true);
  if (!s) return 0;
  const ObjectHandle font = c.objectArg(1);
  hold(c.rt, s->font, font3dState(c.rt, font) ? font : 0);
  s->text = std::string(c.textArg(2));
  layout(c.rt, *s);
  return 0;
}

int32_t settext(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) {
    s->text = std::string(c.textArg(1));
    layout(c.rt, *s);
  }
  return 0;
}

int32_t gettext(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) c.returnText(s->text);
  return 0;
}

int32_t setnumber(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) {
    s->text = numberToText(c.floatArg(1), kFloatDigits);
    layout(c.rt, *s);
  }
  return 0;
}

int32_t getnumber(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) c.returnFloat(textToNumber(s->text));
  return 0;
}

int32_t setcolor(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) s->textColor = static_cast<uint32_t>(c.intArg(1));
  return 0;
}

int32_t getcolor(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) c.returnInt(static_cast<int32_t>(s->textColor));
  return 0;
}

int32_t setfont3d(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) {
    const ObjectHandle font = c.objectArg(1);
    hold(c.rt, s->font, font3dState(c.rt, font) ? font : 0);
    layout(c.rt, *s);
  }
  return 0;
}

// A new reference to a held object (0 when it is gone).
void returnHeld(NativeCall& c, ObjectHandle h) {
  h = c.rt.objects->valid(h) ? h : 0;
  if (h) c.rt.objects->addRef(h);
  c.returnInt(static_cast<int32_t>(h));
}

int32_t getfont3d(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) returnHeld(c, s->font);
  return 0;
}

int32_t settexture(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) {
    const ObjectHandle t = c.objectArg(1);
    hold(c.rt, s->texture, textureState(c.rt, t) ? t : 0);
  }
  return 0;
}

int32_t gettexture(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) returnHeld(c, s->texture);
  return 0;
}

template <int32_t Text3dState::*Align>
int32_t setAlign(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) {
    s->*Align = sign(c.intArg(1));
    layout(c.rt, *s);
  }
  return 0;
}

template <int32_t Text3dState::*Align>
int32_t getAlign(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) c.returnInt(s->*Align);
  return 0;
}

template <float Text3dState::*Size>
int32_t getSize(NativeCall& c) {
  if (Text3dState* s = textOf(c, true)) c.returnFloat(s->*Size);
  return 0;
}

int32_t text3dRender(NativeCall& c) {
  Text3dState* s = textOf(c, true);
  if (!s || !screenOpen() || (s->textColor >> 24) == 0) return 0;
  const Font3dState* f = font3dState(c.rt, s->font);
  if (!f) return 0;
  sendColour(s->textColor);
  if (s->texture)
    drawText3dTextured(c.rt, *f, s->texture, s->offsetX, s->offsetY, s->text);
  else
    drawText3d(*f, s->offsetX, s->offsetY, s->text);
  return 0;
}

int32_t text3dFree(NativeCall& c) {
  if (Text3dState* s = c.rt.objects->nativeAs<Text3dState>(c.self)) {
    hold(c.rt, s->font, 0);
    hold(c.rt, s->texture, 0);
    s->text = std::string();
  }
  return 0;
}

const bool kHooked = (sceneHooks().print3d = print3d, true);

const NativeBindings kBindings{
    {"font3d", "float:getcharheight(int)", getcharheight},
    {"font3d", "float:getcharwidth(int)", getcharwidth},
    {"font3d", "float:getstringheight(string)", getstringheight},
    {"font3d", "float:getstringwidth(string)", getstringwidth},
    {"font3d", ":constructor(string,int,boolean,boolean,float,float)", font3dConstruct},
    {"font3d", ":destructor()", font3dDestructor},
    {"font3d", ":free()", font3dFree},
    {"text3d", "int:getcolor()", getcolor},
    {"text3d", "font3d:getfont3d()", getfont3d},
    {"text3d", "int:gethalign()", getAlign<&Text3dState::halign>},
    {"text3d", "float:getheight()", getSize<&Text3dState::height>},
    {"text3d", "float:getnumber()", getnumber},
    {"text3d", "string:gettext()", gettext},
    {"text3d", "texture:gettexture()", gettexture},
    {"text3d", "int:getvalign()", getAlign<&Text3dState::valign>},
    {"text3d", "float:getwidth()", getSize<&Text3dState::width>},
    {"text3d", ":halign(int)", setAlign<&Text3dState::halign>},
    {"text3d", ":setcolor(int)", setcolor},
    {"text3d", ":setfont3d(font3d)", setfont3d},
    {"text3d", ":setnumber(float)", setnumber},
    {"text3d", ":settext(string)", settext},
    {"text3d", ":settexture(texture)", settexture},
    {"text3d", ":valign(int)", setAlign<&Text3dState::valign>},
    {"text3d", ":constructor(string)", text3dConstruct},
    {"text3d", ":constructor(font3d,string)", text3dConstructWithFont},
    {"text3d", ":render()", text3dRender},
    {"text3d", ":free()", text3dFree},
};

}  // namespace

}  // namespace vespra
