// The screen: the one OpenGL window of the process, its projections and vertical sync, and the global
// drawing state that the immediate drawing API, the entity renderer, textures and fonts share.
//
// Everything here is process-wide (one screen per player process) and runs on the main thread. GL
// calls are valid whenever ensureGl() answered true: with a screen its context is current, without
// one the hidden shared context is (see platform/gl_window.h).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/types.h"

struct GLUquadric;

namespace vespra {

enum ScreenMode : int32_t { kNoScreen = 0, kFullScreen = 1, kWindowed = 2 };

using ActiveTextureFn = void (*)(uint32_t unit);
using MultiTexCoordFn = void (*)(uint32_t unit, float s, float t);

struct ScreenRecord {
  bool open = false;
  int32_t screenMode = kNoScreen;
  int32_t screenWidth = 0, screenHeight = 0;
  int32_t colorBits = 0;
  ActiveTextureFn activeTextureFn = nullptr;  // only with GL_ARB_multitexture
  MultiTexCoordFn multiTexCoordFn = nullptr;
};

struct PickSlot {
  ObjectHandle entity = 0;
  int32_t node = 0;
};

struct ClipEntry {
  ObjectHandle owner = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::array<double, 16> matrix{};
};

constexpr int32_t kPickSlots = 65536;
constexpr int32_t kClipLevels = 255;  // the 8-bit stencil
constexpr int32_t kUserPushLimit = 8;
constexpr int32_t kScratchSide = 1024;

struct DrawingState {
  std::vector<PickSlot> pickSlots;  // kPickSlots entries
  int32_t pickCount = 1;
  ObjectHandle pickEntity = 0;
  int32_t pickNode = 0;
  std::array<float, 4> colorModulation{1, 1, 1, 1};
  std::vector<ClipEntry> clipStack;  // index 0 unused; levels 1..255
  int32_t clipDepth = 0;
  std::array<double, 16> savedMatrix{};
  int32_t userPushCount = 0;
  int32_t unitCount = 1;
  int32_t activeUnit = 0;
  uint32_t enabledUnits = 0;
  bool textureMapped = false;
  // Between entity renders that draw nothing but textured quads, texturing on unit 0 stays on rather
  // than being switched off and on per quad: each switch costs the driver a full state validation.
  bool texturingMayStay = false;  // set by the entity traversal around such a render
  bool texturingLeftOn = false;   // a textured draw left it on; settleTexturing() turns it off
  GLUquadric* flatQuadric = nullptr;
  GLUquadric* solidQuadric = nullptr;
  GLUquadric* texturedQuadric = nullptr;
  uint32_t listRecording = 0;
  bool sorted2d = true, sorted3d = true;
  // Scratch tables of the texture and canvas code, allocated once per screen.
  std::vector<uint8_t> scratchPixels;   // kScratchSide * kScratchSide * 4
  std::vector<int32_t> spanLeft, spanRight;  // kScratchSide rows
  std::vector<std::array<int32_t, 2>> fillStack;
  int32_t fillTop = 0;
};

ScreenRecord& screenRecord();
// The drawing state; valid only while a screen is open.
DrawingState& drawingState();
bool screenOpen();

// A GL context is current (the screen's, or else the hidden shared one, made on first use).
bool ensureGl();

// Closes any open screen, then opens a new one; false (after a message box) when it cannot.
bool openScreen(std::string_view title, int32_t width, int32_t height, int32_t colorBits, int32_t screenMode);
void closeScreen();
void setPerspectiveForSize(int32_t width, int32_t height);
void setOrthoProjection();
void setPerspectiveProjection(float fovyDegrees, float aspect, float zNear, float zFar);
void setVsync(bool enabled);

// ---- depth layers (2D picking) ----
// A new layer for an entity: translate by (0, 0, 1) and record (entity, 0).
void newLayer(ObjectHandle entity);
// A new layer for a node of the entity now drawing (gxnode).
void newNodeLayer(int32_t node);
// Back to layer 1 for the program: pickEntity/pickNode 0, pickCount 1.
void resetLayers();

// ---- colour ----
// Sends a colour integer (red in the lowest byte) through colorModulation.
void sendColour(uint32_t colour);
void sendColour(float r, float g, float b, float a);

// ---- clip rectangles (2D, on the stencil) ----
void pushClip(float x1, float y1, float x2, float y2, int32_t style, uint32_t colour);
void popClip();
// Pops the top level when owner holds it.
void popClipOwnedBy(ObjectHandle owner);
// Turns off texturing that a textured draw left on for the next one (see texturingMayStay).
void settleTexturing();

// Forgets every clip level (stencil test off): the start of a frame.
void resetClips();

// ---- unwinding after an error ----
// Where the matrix pushes and clip levels stood; an entity renderer takes one before calling script
// code and unwinds to it when that code raised, so nothing stays pushed or clipped.
struct DrawingMark {
  int32_t userPushCount = 0;
  int32_t clipDepth = 0;
};
DrawingMark drawingMark();
void unwindTo(const DrawingMark& mark);
// Undoes the script's unbalanced matrix pushes, keeping the current matrix.
void undoUserPushes();

}  // namespace vespra
