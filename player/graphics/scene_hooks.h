// Extension points of the scene: the frame loop and the immediate drawing API call these when the
// modules that provide them (entities, textures, fonts, the 3D scene) have set them, and skip them
// while they are null. A module sets its hooks from a static initialiser in its own .cpp, e.g.
//
//   const bool kHooked = (sceneHooks().render2d = renderEntityList, true);
//
// All hooks run on the main thread with a GL context current; drawing hooks run only in the scene
// mode their caller checked (render2d in a 2D frame, render3d in a 3D frame, and so on).
#pragma once
#include <cstdint>
#include <string_view>

#include "core/event_state.h"
#include "core/types.h"

namespace vespra {

struct Runtime;

struct SceneHooks {
  // Entities (gxrender and the program's lists).
  void (*render2d)(Runtime& rt, ObjectHandle app) = nullptr;              // draw the 2D entity list
  void (*render3d)(Runtime& rt, ObjectHandle app) = nullptr;              // draw the 3D entity list
  void (*renderEntity)(Runtime& rt, ObjectHandle entity) = nullptr;       // one 2D tree
  void (*renderEntity3d)(Runtime& rt, ObjectHandle entity) = nullptr;     // one 3D tree
  void (*sort2d)(Runtime& rt, ObjectHandle app) = nullptr;                // order the 2D list by depth
  void (*sort3d)(Runtime& rt, ObjectHandle app) = nullptr;
  ObjectHook showHook = nullptr;                                          // list maintenance when shown
  ObjectHook hideHook = nullptr;
  // Picking and the tooltip (flip steps 5 and 7); pick writes the pointer state's mouse-over fields.
  void (*pick)(Runtime& rt) = nullptr;
  void (*tooltip)(Runtime& rt) = nullptr;
  // The 3D scene: lights and fog at the start of a 3D frame; freeing the program's lights and fog.
  void (*begin3d)(Runtime& rt, ObjectHandle app) = nullptr;
  void (*freeScene)(Runtime& rt, ObjectHandle app) = nullptr;
  // Textures: draw in 2D (pixel coordinates, inclusive), and bind on the active unit for 3D.
  void (*stampTexture)(Runtime& rt, ObjectHandle texture, int32_t x, int32_t y) = nullptr;
  void (*drawTextureRect)(Runtime& rt, ObjectHandle texture, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
  void (*drawTextureQuad)(Runtime& rt, ObjectHandle texture, const int32_t (&xy)[8]) = nullptr;
  bool (*bindTexture)(Runtime& rt, ObjectHandle texture) = nullptr;  // false: not a usable texture
  // Fonts: text is already printable text; positions are the top-left corner.
  void (*print)(Runtime& rt, ObjectHandle font, int32_t x, int32_t y, std::string_view text) = nullptr;
  void (*printChar)(Runtime& rt, ObjectHandle font, int32_t x, int32_t y, int32_t code) = nullptr;
  int32_t (*textWidth)(Runtime& rt, ObjectHandle font, std::string_view text) = nullptr;
  int32_t (*charWidth)(Runtime& rt, ObjectHandle font, int32_t code) = nullptr;
  int32_t (*fontHeight)(Runtime& rt, ObjectHandle font) = nullptr;
  // The system font (the tooltip's), 0 while none can be had.
  ObjectHandle (*systemFont)(Runtime& rt) = nullptr;
  // 3D fonts; texture 0 for plain glyphs.
  void (*print3d)(Runtime& rt, ObjectHandle font3d, ObjectHandle texture, float x, float y,
                  std::string_view text) = nullptr;
};

SceneHooks& sceneHooks();

}  // namespace vespra
