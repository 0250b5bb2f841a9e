// The plain C++ side of the lit 3D benchmark: the player's window set-up and perspective, one
// directional light, one display list of a unit cube with normals, and per frame N cubes, each with its
// own colour, translation and rotation (as a 3D entity is drawn). Draws N cubes for F frames.
//   plain_lit3d N F
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/gl.h"
#include "graphics/screen.h"
#include "platform/gl_window.h"

namespace {

void cube(float h) {
  struct Face {
    float n[3];
    float v[4][3];
  };
  const Face faces[] = {
      {{0, 0, 1}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
      {{0, 0, -1}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}},
      {{1, 0, 0}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}},
      {{-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
      {{0, 1, 0}, {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}},
      {{0, -1, 0}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
  };
  glBegin(GL_QUADS);
  for (const Face& f : faces) {
    glNormal3f(f.n[0], f.n[1], f.n[2]);
    for (const auto& v : f.v) glVertex3f(v[0] * h, v[1] * h, v[2] * h);
  }
  glEnd();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int32_t n = std::atoi(argv[1]);
  const int32_t frames = std::atoi(argv[2]);
  // The player frees large blocks while it starts, which raises glibc's dynamic mmap threshold; without
  // the same here Mesa's per-frame buffers would be mapped and unmapped every frame on this side only.
  free(const_cast<void* volatile&>(static_cast<void* const&>(malloc(size_t{16} << 20))));
  if (!vespra::openScreen("lit3d", 640, 480, 32, vespra::kWindowed)) return 1;
  vespra::setVsync(false);
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  cube(0.3f);
  glEndList();
  struct Cube {
    float x, y, z, rx, ry;
  };
  std::vector<Cube> cubes;
  for (int32_t i = 0; i < n; ++i)
    cubes.push_back({static_cast<float>(i % 40) * 0.8f - 15.6f, static_cast<float>(i / 40 % 25) * 0.9f - 10.8f, -30.0f,
                     static_cast<float>(i * 7 % 360), static_cast<float>(i * 13 % 360)});
  for (int32_t f = 0; f < frames; ++f) {
    vespra::setPerspectiveProjection(45.0f, 640.0f / 480.0f, 1.0f, 1000.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    const GLfloat position[4] = {1, 1, 1, 0}, black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glEnable(GL_LIGHTING);
    for (const Cube& c : cubes) {
      glPushMatrix();
      glColor4f(1, 1, 1, 1);
      glTranslatef(c.x, c.y, c.z);
      glRotatef(c.rx, 1, 0, 0);
      glRotatef(c.ry, 0, 1, 0);
      glCallList(list);
      glPopMatrix();
    }
    glDisable(GL_LIGHTING);
    glFlush();
    vespra::platform::swapScreenWindow();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  vespra::closeScreen();
  return 0;
}
