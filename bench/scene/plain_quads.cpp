// The plain C++ side of the scene benchmark: the same window set-up as the player (the player's own
// screen code), then per frame the same GL calls that quads.vsa makes through the drawing API: one
// colour and one quad per rectangle, the clear and the swap. Draws N quads per frame for F frames.
//   plain_quads N F
#include <cstdint>
#include <cstdlib>

#include "graphics/frame.h"
#include "graphics/gl.h"
#include "graphics/screen.h"
#include "platform/gl_window.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int32_t n = std::atoi(argv[1]);
  const int32_t frames = std::atoi(argv[2]);
  if (!vespra::openScreen("quads", 640, 480, 32, vespra::kWindowed)) return 1;
  vespra::setVsync(false);
  for (int32_t f = 0; f < frames; ++f) {
    vespra::setOrthoProjection();
    vespra::reset2dState();
    glTranslatef(0, 0, 1);
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t c = static_cast<uint32_t>(i) * 2654435761u | 0xFF000000u;
      glColor4ub(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
      const float x = static_cast<float>((i * 7) % 632), y = static_cast<float>((i * 13) % 472);
      glBegin(GL_QUADS);
      glVertex2f(x, y);
      glVertex2f(x, y + 8);
      glVertex2f(x + 8, y + 8);
      glVertex2f(x + 8, y);
      glEnd();
    }
    glFlush();
    vespra::platform::swapScreenWindow();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  vespra::closeScreen();
  return 0;
}
