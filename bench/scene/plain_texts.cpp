// The plain C++ side of the text benchmark: the player's window set-up, the system font's glyph
// bitmaps (arial.ttf beside the program at 10 pixels, rendered by the same rasteriser) packed into one
// alpha texture, and per frame N lines of 20 characters, each with its own translation (as an entity
// is drawn) and one batch of textured quads. Draws N lines for F frames.
//   plain_texts N F
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/frame.h"
#include "graphics/gl.h"
#include "graphics/screen.h"
#include "platform/font_face.h"
#include "platform/gl_window.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int32_t n = std::atoi(argv[1]);
  const int32_t frames = std::atoi(argv[2]);
  constexpr int kSize = 10, kAtlas = 256, kCell = 16;
  const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "arial.ttf").string();
  auto face = vespra::platform::FontFace::openFile(path, kSize);
  if (!face) return 1;
  if (!vespra::openScreen("texts", 640, 480, 32, vespra::kWindowed)) return 1;
  vespra::setVsync(false);

  // Glyph c sits in cell c of a 16 x 16 grid; its quad is placed from the pen on the line's top.
  struct Quad {
    float x0, y0, x1, y1, s0, t0, s1, t1;
    int advance;
  };
  std::vector<Quad> quads(128);
  std::vector<uint8_t> atlas(kAtlas * kAtlas, 0);
  for (int c = 32; c < 128; ++c) {
    vespra::platform::GlyphBitmap g;
    face->glyphBitmap(static_cast<uint8_t>(c), g);
    const int w = std::min(g.width, kCell), h = std::min(g.rows, kCell);
    const int cx = (c % 16) * kCell, cy = (c / 16) * kCell;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) atlas[(cy + y) * kAtlas + cx + x] = g.coverage[y * g.width + x];
    const float s = 1.0f / kAtlas;
    quads[c] = {float(g.left), float(kSize - g.top), float(g.left + w), float(kSize - g.top + h),
                cx * s, cy * s, (cx + w) * s, (cy + h) * s, g.advance};
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, kAtlas, kAtlas, 0, GL_ALPHA, GL_UNSIGNED_BYTE, atlas.data());

  const std::string text = "Vespra text 01234567";
  struct Line {
    float x, y;
  };
  std::vector<Line> lines;
  for (int32_t i = 0; i < n; ++i) lines.push_back({float((i * 7) % 520), float((i * 13) % 470)});
  for (int32_t f = 0; f < frames; ++f) {
    vespra::setOrthoProjection();
    vespra::reset2dState();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (const Line& l : lines) {
      glPushMatrix();
      glTranslatef(l.x, l.y, 1);
      glColor4f(1, 1, 1, 1);
      float pen = 0;
      glBegin(GL_QUADS);
      for (const char ch : text) {
        const Quad& q = quads[static_cast<uint8_t>(ch) & 127];
        glTexCoord2f(q.s0, q.t0);
        glVertex2f(pen + q.x0, q.y0);
        glTexCoord2f(q.s1, q.t0);
        glVertex2f(pen + q.x1, q.y0);
        glTexCoord2f(q.s1, q.t1);
        glVertex2f(pen + q.x1, q.y1);
        glTexCoord2f(q.s0, q.t1);
        glVertex2f(pen + q.x0, q.y1);
        pen += static_cast<float>(q.advance);
      }
      glEnd();
      glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
    glFlush();
    vespra::platform::swapScreenWindow();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  vespra::closeScreen();
  return 0;
}
