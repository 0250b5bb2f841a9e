// Class `entity3d`, the base of every 3D drawable: its methods (position, rotation and scale on three
// axes, tint, flags, messages) and the drawing of 3D entity trees in the perspective frame, with the
// program's 3D list kept in z order. The state is the entity part of the object record, as in 2D.
#include <algorithm>
#include <array>
#include <cmath>

#include "core/messages.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "core/special_call.h"
#include "graphics/app_state.h"
#include "graphics/entity_common_methods.h"
#include "graphics/entity_drawing.h"
#include "graphics/gl.h"
#include "graphics/scene_hooks.h"
#include "graphics/scheduled_messages.h"
#include "graphics/screen.h"

namespace vespra {

namespace {

using namespace entity_methods;

// The next renderList3d then sorts the program's 3D list again, when autosort is on.
void markUnsorted() { drawingState().sorted3d = false; }

// posZ = z, marking the 3D list unsorted only when z really changes.
void setDepth(EntityFields& e, float z) {
  // Setting the same z leaves a sorted list marked sorted.
  if (e.posZ == z) return;
  e.posZ = z;
  markUnsorted();
}

int32_t move(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    e.posX = c.floatArg(1);
    e.posY = c.floatArg(2);
    setDepth(e, c.floatArg(3));
  });
}

int32_t moverel(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    e.posX += c.floatArg(1);
    e.posY += c.floatArg(2);
    const float dz = c.floatArg(3);
    // A zero z step leaves the sort flag untouched, while x and y are always added.
    if (dz != 0) setDepth(e, e.posZ + dz);
  });
}

// A generic setter through a member pointer, bound for x, y and the rotations; z has its own
// setter because it affects sort order.
template <float EntityFields::*F>
int32_t setField(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { e.*F = c.floatArg(1); });
}

template <float EntityFields::*F>
int32_t setScale(NativeCall& c) {
  // Scales are clamped to zero or more, with NaN becoming 0.
  return withEntity(c, [&](EntityFields& e) { e.*F = nonNegative(c.floatArg(1)); });
}

template <float EntityFields::*F>
int32_t getField(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { c.returnFloat(e.*F); });
}

int32_t setzpos(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { setDepth(e, c.floatArg(1)); });
}

int32_t center(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    e.posX = e.posY = 0;
    setDepth(e, 0);
  });
}

int32_t rotate(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    e.rotX = c.floatArg(1);
    e.rotY = c.floatArg(2);
    e.rotZ = c.floatArg(3);
  });
}

int32_t scaleAll(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { e.scaleX = e.scaleY = e.scaleZ = nonNegative(c.floatArg(1)); });
}

int32_t scaleEach(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    e.scaleX = nonNegative(c.floatArg(1));
    e.scaleY = nonNegative(c.floatArg(2));
    e.scaleZ = nonNegative(c.floatArg(3));
  });
}

// Showing can change what the 3D list holds, so the list is marked for sorting again; a gone
// receiver raises in recordOf and nothing changes.
int32_t show(NativeCall& c) {
  if (!recordOf(c)) return 0;
  c.rt.objects->show(c.self);
  markUnsorted();
  return 0;
}

// ---- drawing ----

void resetEntityState() {
  // Each entity's render starts from these GL defaults and from zeroed drawing counters, so state
  // one render leaves cannot leak into the next.
  glPointSize(1);
  glLineWidth(1);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_ALPHA_TEST);
  glAlphaFunc(GL_NOTEQUAL, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEdgeFlag(GL_TRUE);
  DrawingState& d = drawingState();
  d.userPushCount = 0;
  d.activeUnit = 1;
  d.enabledUnits = 0;
}

// Texturing off on every unit the render turned on, highest first; back on unit 1.
void disableUsedUnits() {
  // enabledUnits keeps bit u - 1 for unit u: 0b101 disables units 3 and 1. Without an
  // active-texture function, only the current unit is disabled each time.
  DrawingState& d = drawingState();
  if (!d.enabledUnits) return;
  const ActiveTextureFn select = screenRecord().activeTextureFn;
  for (int32_t unit = 32; unit >= 1; --unit) {
    if (!(d.enabledUnits & (1u << (unit - 1)))) continue;
    if (select) select(GL_TEXTURE0 + static_cast<uint32_t>(unit - 1));
    glDisable(GL_TEXTURE_2D);
  }
  if (select) select(GL_TEXTURE0);
  d.enabledUnits = 0;
  d.textureMapped = false;
}

// Draws one entity and its shown children. False when a render raised: the whole traversal stops,
// with everything the failed render left pushed undone.
bool renderTree(Runtime& rt, ObjectHandle e, int depth) {
  ObjectRecord* r = rt.objects->find(e);
  // A gone entity draws nothing, but the traversal goes on.
  if (!r) return true;
  DrawingState& d = drawingState();
  glPushMatrix();
  // The parent's modulation is restored on every exit, so siblings start from the same tint.
  const auto saved = d.colorModulation;
  const EntityFields& f = r->entity;
  // Tints multiply down the tree: a parent alpha of 0.5 and a child alpha of 0.5 draw the child at
  // 0.25.
  d.colorModulation = {saved[0] * f.tintRed, saved[1] * f.tintGreen, saved[2] * f.tintBlue, saved[3] * f.alpha};
  glColor4f(d.colorModulation[0], d.colorModulation[1], d.colorModulation[2], d.colorModulation[3]);
  // Translate, then rotate about X, Y and Z, then scale, so scaling acts along the entity's
  // rotated axes; identity steps are skipped.
  glTranslatef(f.posX, f.posY, f.posZ);
  if (f.rotX != 0) glRotatef(f.rotX, 1, 0, 0);
  if (f.rotY != 0) glRotatef(f.rotY, 0, 1, 0);
  if (f.rotZ != 0) glRotatef(f.rotZ, 0, 0, 1);
  if (f.scaleX != 1 || f.scaleY != 1 || f.scaleZ != 1) glScalef(f.scaleX, f.scaleY, f.scaleZ);
  resetEntityState();
  // The mark is taken after the reset, so unwindTo undoes only what the render itself pushed.
  const DrawingMark mark = drawingMark();
  const bool failed = callSpecialGuarded(rt, e, kRoleRender, nullptr, 0).raised;
  // Texture units are turned off whether or not the render raised.
  disableUsedUnits();
  if (failed) {
    unwindTo(mark);
    d.colorModulation = saved;
    glPopMatrix();
    return false;
  }
  undoUserPushes();
  bool ok = true;
  // The GL model-view stack holds at least 32 matrices; deeper trees are not drawn past it (each level
  // takes one, and a render may push 8 more).
  constexpr int kDeepest = 20;
  // The record is found again because the render may have freed or changed the entity. The depth
  // limit drops only the deeper children, and their parents are still drawn.
  if ((r = rt.objects->find(e)) && r->entity.shownChildren && depth < kDeepest) {
    // A snapshot: a render may show or hide entities of this very list.
    for (uint32_t child : r->entity.shownChildren->words()) {
      // Children that are gone are skipped.
      if (!rt.objects->valid(child)) continue;
      // A failure anywhere below stops the remaining siblings and passes up to the top.
      if (!(ok = renderTree(rt, child, depth + 1))) break;
    }
  }
  d.colorModulation = saved;
  glPopMatrix();
  return ok;
}

// A sort requested through the hook always uses sign 1, whatever the program's autosort setting,
// and marks the list sorted.
void sort3d(Runtime& rt, ObjectHandle program) {
  if (AppState* app = appState(rt, program)) sortByDepth(rt, app->entity3dList, 1);
  drawingState().sorted3d = true;
}

void renderList3d(Runtime& rt, ObjectHandle program) {
  AppState* app = appState(rt, program);
  if (!app) return;
  ModulationFromCurrentColour modulation;
  // With no shown 3D entities nothing is drawn, and the list is not sorted.
  if (app->entity3dCount <= 0) return;
  DrawingState& d = drawingState();
  // An autosort sign of 0 turns automatic sorting off, leaving sorted3d false; any other sign is
  // passed on to choose the direction.
  if (!d.sorted3d && app->autosort3dSign != 0) {
    sortByDepth(rt, app->entity3dList, app->autosort3dSign);
    d.sorted3d = true;
  }
  for (uint32_t e : app->entity3dList.words()) {
    if (!rt.objects->valid(e)) continue;
    // A failed render stops the rest of the list for this draw.
    if (!renderTree(rt, e, 0)) break;
  }
}

// Draws a single tree outside the list, without sorting.
void renderOne3d(Runtime& rt, ObjectHandle e) {
  if (!rt.objects->valid(e)) return;
  ModulationFromCurrentColour modulation;
  renderTree(rt, e, 0);
}

// Runs at static initialisation and puts the three drawing functions into the scene hooks; the
// value itself serves only to trigger that.
const bool kHooked = [] {
  SceneHooks& h = sceneHooks();
  h.render3d = renderList3d;
  h.renderEntity3d = renderOne3d;
  h.sort3d = sort3d;
  return true;
}();

// Maps each script signature, with the result type before the colon, to its native; "scale" is
// bound twice, told apart by argument count, and the shared methods come from entity_methods.
const NativeBindings kBindings{
    {"entity3d", ":blend(float)", blend},
    {"entity3d", ":center()", center},
    {"entity3d", "int:delaymessage(object,int,string,int)", delayMessageMethod},
    {"entity3d", ":disable()", changeFlag<&ObjectStore::disable>},
    {"entity3d", ":enable()", changeFlag<&ObjectStore::enable>},
    {"entity3d", "float:getblend()", getField<&EntityFields::alpha>},
    {"entity3d", "int:gettint()", gettint},
    {"entity3d", "float:getxpos()", getField<&EntityFields::posX>},
    {"entity3d", "float:getxrotate()", getField<&EntityFields::rotX>},
    {"entity3d", "float:getxscale()", getField<&EntityFields::scaleX>},
    {"entity3d", "float:getypos()", getField<&EntityFields::posY>},
    {"entity3d", "float:getyrotate()", getField<&EntityFields::rotY>},
    {"entity3d", "float:getyscale()", getField<&EntityFields::scaleY>},
    {"entity3d", "float:getzpos()", getField<&EntityFields::posZ>},
    {"entity3d", "float:getzrotate()", getField<&EntityFields::rotZ>},
    {"entity3d", "float:getzscale()", getField<&EntityFields::scaleZ>},
    {"entity3d", ":hide()", changeFlag<&ObjectStore::hide>},
    {"entity3d", "boolean:isenabled()", hasFlag<kFlagEnabled>},
    {"entity3d", "boolean:isrunning()", hasFlag<kFlagRunning>},
    {"entity3d", "boolean:isvisible()", hasFlag<kFlagVisible>},
    {"entity3d", ":move(float,float,float)", move},
    {"entity3d", ":moverel(float,float,float)", moverel},
    {"entity3d", "int:pulsemessage(object,int,string,int,int)", pulseMessageMethod},
    {"entity3d", ":rotate(float,float,float)", rotate},
    {"entity3d", ":scale(float)", scaleAll},
    {"entity3d", ":scale(float,float,float)", scaleEach},
    {"entity3d", ":sendmessage(object,int,string)", sendmessage},
    {"entity3d", ":setxpos(float)", setField<&EntityFields::posX>},
    {"entity3d", ":setxrotate(float)", setField<&EntityFields::rotX>},
    {"entity3d", ":setxscale(float)", setScale<&EntityFields::scaleX>},
    {"entity3d", ":setypos(float)", setField<&EntityFields::posY>},
    {"entity3d", ":setyrotate(float)", setField<&EntityFields::rotY>},
    {"entity3d", ":setyscale(float)", setScale<&EntityFields::scaleY>},
    {"entity3d", ":setzpos(float)", setzpos},
    {"entity3d", ":setzrotate(float)", setField<&EntityFields::rotZ>},
    {"entity3d", ":setzscale(float)", setScale<&EntityFields::scaleZ>},
    {"entity3d", ":show()", show},
    {"entity3d", ":start()", changeFlag<&ObjectStore::start>},
    {"entity3d", ":stop()", changeFlag<&ObjectStore::stop>},
    {"entity3d", ":tint(int)", tint},
};

}  // namespace

}  // namespace vespra
