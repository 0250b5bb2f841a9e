// Classes `light` and `fog`: 3D scene objects that light and fog a perspective frame while they are
// shown (the program's light list and fog, kept by the show and hide hooks) and turned on. Both are
// applied once, at the start of every 3D frame.
//
// The program's list and fog slot hold no counted reference: releasing the last reference of a shown
// light or fog hides it, which takes it out of the scene before the object goes, exactly like an
// entity. The program's own end therefore only forgets them; it releases nothing it did not take.
#include <cmath>
#include <limits>

#include "core/builtin_classes.h"
#include "core/class_table.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "graphics/app_state.h"
#include "graphics/construction.h"
#include "graphics/gl.h"
#include "graphics/scene_hooks.h"
#include "graphics/screen.h"

namespace vespra {

namespace {

constexpr int32_t kGlLights = 8;

struct LightState final : NativeState {
  int32_t lightOn = 0;
  int32_t glLight = 0;  // GL light number given at the start of the last 3D frame
  float x = 0, y = 0, z = 0, w = 0;
  uint32_t ambient = 0xFF000000u;
  uint32_t diffuse = 0xFFFFFFFFu;
  uint32_t specular = 0xFFFFFFFFu;
};

struct FogState final : NativeState {
  int32_t fogOn = 0;
  int32_t fogMode = GL_EXP;  // 0 after an invalid setfilter
  uint32_t fogColor = 0xFF808080u;
  float start = 0, end = 0, density = 0;
};

// The receiver's state, made with the initial values when the constructor has not run (a script
// class may leave it out); null with error 400 for a record of something else.
template <typename T>
T* stateOf(NativeCall& c) {
  T* s = constructionState<T>(c);
  if (!s) c.raise(kErrBadHandle);
  return s;
}

// Constructor: the state back at its initial values, then Take(state, arguments).
template <typename T, void (*Take)(T&, NativeCall&)>
int32_t construct(NativeCall& c) {
  if (T* s = stateOf<T>(c)) {
    *s = T{};
    Take(*s, c);
  }
  return 0;
}

// Setter: Take(state, arguments).
template <typename T, void (*Take)(T&, NativeCall&)>
int32_t setWith(NativeCall& c) {
  if (T* s = stateOf<T>(c)) Take(*s, c);
  return 0;
}

int32_t nearestInt(float v) {
  const double r = std::nearbyint(static_cast<double>(v));
  if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())) return 0;
  return static_cast<int32_t>(r);
}

void colourToFloats(uint32_t colour, GLfloat (&out)[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((colour >> (8 * i)) & 0xFF) / 255.0f;
}

// ---- light ----

// (x, y, z, w) from arguments 1 to 4.
void placeLight(LightState& s, NativeCall& c) {
  s.x = c.floatArg(1);
  s.y = c.floatArg(2);
  s.z = c.floatArg(3);
  s.w = c.floatArg(4);
}

template <float LightState::*F>
int32_t getCoordinate(NativeCall& c) {
  if (LightState* s = stateOf<LightState>(c)) c.returnInt(nearestInt(s->*F));
  return 0;
}

template <uint32_t LightState::*F>
int32_t setLightColour(NativeCall& c) {
  if (LightState* s = stateOf<LightState>(c)) s->*F = static_cast<uint32_t>(c.intArg(1));
  return 0;
}

template <uint32_t LightState::*F>
int32_t getLightColour(NativeCall& c) {
  if (LightState* s = stateOf<LightState>(c)) c.returnInt(static_cast<int32_t>(s->*F));
  return 0;
}

template <typename T, int32_t T::*Flag, int32_t Value>
int32_t setOn(NativeCall& c) {
  if (T* s = stateOf<T>(c)) s->*Flag = Value;
  return 0;
}

template <typename T, int32_t T::*Flag>
int32_t isOn(NativeCall& c) {
  if (T* s = stateOf<T>(c)) c.returnBool(s->*Flag != 0);
  return 0;
}

// ---- fog ----

// (start, end) from arguments 1 and 2.
void setRange(FogState& s, NativeCall& c) {
  s.start = c.floatArg(1);
  s.end = c.floatArg(2);
}

// (start, end, density) from arguments 1 to 3.
void placeFog(FogState& s, NativeCall& c) {
  setRange(s, c);
  s.density = c.floatArg(3);
}

template <float FogState::*F>
int32_t getFogFloat(NativeCall& c) {
  if (FogState* s = stateOf<FogState>(c)) c.returnFloat(s->*F);
  return 0;
}

int32_t setdensity(NativeCall& c) {
  if (FogState* s = stateOf<FogState>(c)) s->density = c.floatArg(1);
  return 0;
}

int32_t setcolor(NativeCall& c) {
  if (FogState* s = stateOf<FogState>(c)) s->fogColor = static_cast<uint32_t>(c.intArg(1));
  return 0;
}

int32_t getcolor(NativeCall& c) {
  if (FogState* s = stateOf<FogState>(c)) c.returnInt(static_cast<int32_t>(s->fogColor));
  return 0;
}

int32_t setfilter(NativeCall& c) {
  FogState* s = stateOf<FogState>(c);
  if (!s) return 0;
  switch (c.intArg(1)) {
    case 1: s->fogMode = GL_EXP; break;
    case 2: s->fogMode = GL_EXP2; break;
    case 3: s->fogMode = GL_LINEAR; break;
    default: s->fogMode = 0; break;
  }
  return 0;
}

int32_t getfilter(NativeCall& c) {
  if (FogState* s = stateOf<FogState>(c)) c.returnInt(s->fogMode);
  return 0;
}

// ---- the scene ----

// Lights and fog of the program, at the start of every 3D frame. GL lights past the shown ones are
// switched off, so a light that was hidden or freed stops lighting at once.
void applyLightsAndFog(Runtime& rt, ObjectHandle program) {
  AppState* app = appState(rt, program);
  if (!app) return;
  int32_t index = 0;
  for (uint32_t handle : app->lightList.words()) {
    if (index >= kGlLights) break;
    LightState* s = rt.objects->nativeAs<LightState>(handle);
    if (!s) continue;  // never shown as a light, or already gone
    const GLenum gl = GL_LIGHT0 + static_cast<GLenum>(index++);
    s->glLight = static_cast<int32_t>(gl);
    if (!s->lightOn) {
      glDisable(gl);
      continue;
    }
    glEnable(gl);
    const GLfloat position[4] = {static_cast<float>(nearestInt(s->x)), static_cast<float>(nearestInt(s->y)),
                                 static_cast<float>(nearestInt(s->z)), static_cast<float>(nearestInt(s->w))};
    glLightfv(gl, GL_POSITION, position);
    GLfloat colour[4];
    colourToFloats(s->ambient, colour);
    glLightfv(gl, GL_AMBIENT, colour);
    colourToFloats(s->diffuse, colour);
    glLightfv(gl, GL_DIFFUSE, colour);
    colourToFloats(s->specular, colour);
    glLightfv(gl, GL_SPECULAR, colour);
  }
  for (; index < kGlLights; ++index) glDisable(GL_LIGHT0 + static_cast<GLenum>(index));

  const FogState* fog = app->fog ? rt.objects->nativeAs<FogState>(app->fog) : nullptr;
  // An invalid mode (0) would leave GL's fog mode as it was: such a fog does nothing.
  if (!fog || !fog->fogOn || fog->fogMode == 0) {
    glDisable(GL_FOG);
    return;
  }
  glEnable(GL_FOG);
  glFogi(GL_FOG_MODE, fog->fogMode);
  GLfloat colour[4];
  colourToFloats(fog->fogColor, colour);
  glFogfv(GL_FOG_COLOR, colour);
  glFogf(GL_FOG_START, fog->start);
  glFogf(GL_FOG_END, fog->end);
  // GL refuses a negative density (and keeps the old one): such a fog is clear instead.
  glFogf(GL_FOG_DENSITY, fog->density >= 0 ? fog->density : 0.0f);
}

// The program ends: its lights and fog leave the scene. Nothing is released: the scene never held a
// reference to them.
void freeScene(Runtime& rt, ObjectHandle program) {
  AppState* app = appState(rt, program);
  if (!app) return;
  app->lightList.clear();
  app->fog = 0;
  if (screenOpen()) {
    for (int32_t i = 0; i < kGlLights; ++i) glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
    glDisable(GL_FOG);
  }
}

const bool kHooked = [] {
  SceneHooks& h = sceneHooks();
  h.begin3d = applyLightsAndFog;
  h.freeScene = freeScene;
  return true;
}();

const NativeBindings kBindings{
    {"light", "int:getambient()", getLightColour<&LightState::ambient>},
    {"light", "int:getdiffuse()", getLightColour<&LightState::diffuse>},
    {"light", "int:getspecular()", getLightColour<&LightState::specular>},
    {"light", "int:getw()", getCoordinate<&LightState::w>},
    {"light", "int:getx()", getCoordinate<&LightState::x>},
    {"light", "int:gety()", getCoordinate<&LightState::y>},
    {"light", "int:getz()", getCoordinate<&LightState::z>},
    {"light", "boolean:isturnedon()", isOn<LightState, &LightState::lightOn>},
    {"light", ":setambient(int)", setLightColour<&LightState::ambient>},
    {"light", ":setdiffuse(int)", setLightColour<&LightState::diffuse>},
    {"light", ":setposition(float,float,float,float)", setWith<LightState, placeLight>},
    {"light", ":setspecular(int)", setLightColour<&LightState::specular>},
    {"light", ":turnoff()", setOn<LightState, &LightState::lightOn, 0>},
    {"light", ":turnon()", setOn<LightState, &LightState::lightOn, 1>},
    {"light", ":constructor(float,float,float,float)", construct<LightState, placeLight>},
    {"fog", "int:getcolor()", getcolor},
    {"fog", "float:getdensity()", getFogFloat<&FogState::density>},
    {"fog", "float:getend()", getFogFloat<&FogState::end>},
    {"fog", "int:getfilter()", getfilter},
    {"fog", "float:getstart()", getFogFloat<&FogState::start>},
    {"fog", "boolean:isturnedon()", isOn<FogState, &FogState::fogOn>},
    {"fog", ":setcolor(int)", setcolor},
    {"fog", ":setdensity(float)", setdensity},
    {"fog", ":setfilter(int)", setfilter},
    {"fog", ":setrange(float,float)", setWith<FogState, setRange>},
    {"fog", ":turnoff()", setOn<FogState, &FogState::fogOn, 0>},
    {"fog", ":turnon()", setOn<FogState, &FogState::fogOn, 1>},
    {"fog", ":constructor(float,float,float)", construct<FogState, placeFog>},
};

}  // namespace

}  // namespace vespra
