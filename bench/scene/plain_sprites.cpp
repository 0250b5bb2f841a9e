// The plain C++ side of the sprite benchmark: the player's window set-up, one 8 x 8 texture, and per
// frame N sprites moved by angle and speed with the same wrap rule and drawn as textured quads, each
// with its own translation and rotation (as an entity is drawn). Draws N sprites for F frames.
//   plain_sprites N F
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/frame.h"
#include "graphics/gl.h"
#include "graphics/screen.h"
#include "platform/gl_window.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int32_t n = std::atoi(argv[1]);
  const int32_t frames = std::atoi(argv[2]);
  if (!vespra::openScreen("sprites", 640, 480, 32, vespra::kWindowed)) return 1;
  vespra::setVsync(false);
  std::vector<uint32_t> pixels(64, 0xFF000000u);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  struct Sprite {
    float x, y, angle;
  };
  std::vector<Sprite> sprites;
  for (int32_t i = 0; i < n; ++i)
    sprites.push_back({static_cast<float>((i * 7) % 632), static_cast<float>((i * 13) % 472), static_cast<float>(i % 360)});
  const double pi = 3.14159265358979323846;
  for (int32_t f = 0; f < frames; ++f) {
    for (Sprite& s : sprites) {
      double x = s.x + std::sin(pi * s.angle / 180), y = s.y - std::cos(pi * s.angle / 180);
      if (x < -4) x = 644; else if (x >= 644) x = -4;
      if (y < -4) y = 484; else if (y >= 484) y = -4;
      s.x = static_cast<float>(x);
      s.y = static_cast<float>(y);
    }
    vespra::setOrthoProjection();
    vespra::reset2dState();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1, 1, 1, 1);
    for (const Sprite& s : sprites) {
      glPushMatrix();
      glTranslatef(std::floor(s.x), std::floor(s.y), 1);
      glBegin(GL_QUADS);
      glTexCoord2f(0, 1);
      glVertex2f(-4, -4);
      glTexCoord2f(1, 1);
      glVertex2f(4, -4);
      glTexCoord2f(1, 0);
      glVertex2f(4, 4);
      glTexCoord2f(0, 0);
      glVertex2f(-4, 4);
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
