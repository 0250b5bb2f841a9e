// Pieces the 2D and 3D entity renderers share.
#pragma once
#include <array>
#include <cstdint>

#include "graphics/gl.h"
#include "graphics/screen.h"

namespace vespra {

struct Runtime;
class ListCore;

// Stable sort of an entity list by z: ascending for a positive sign, descending for a negative one.
void sortByDepth(Runtime& rt, ListCore& list, int32_t sign);

// The current GL colour is the modulation while a list or tree is drawn.
struct ModulationFromCurrentColour {
  ModulationFromCurrentColour() : saved(drawingState().colorModulation) {
    GLfloat c[4] = {1, 1, 1, 1};
    glGetFloatv(GL_CURRENT_COLOR, c);
    drawingState().colorModulation = {c[0], c[1], c[2], c[3]};
  }
  ~ModulationFromCurrentColour() { drawingState().colorModulation = saved; }
  std::array<float, 4> saved;
};

}  // namespace vespra
