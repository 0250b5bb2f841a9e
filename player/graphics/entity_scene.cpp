// The 2D entity scene: the program's drawing lists (show and hide hooks), drawing an entity tree with
// one depth layer per entity and node, depth sorting, picking through the depth buffer, and tooltips.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/builtin_classes.h"
#include "core/class_table.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "core/special_call.h"
#include "graphics/app_state.h"
#include "graphics/entity_drawing.h"
#include "graphics/gl.h"
#include "graphics/scene_hooks.h"
#include "graphics/screen.h"
#include "platform/clock.h"

namespace vespra {

namespace {

// showHook refuses a ninth light with kErrDenied, which keeps the count within the eight lights
// that fixed-function OpenGL guarantees.
constexpr int32_t kMostLights = 8;
// The time the pointer must stay on the same entity and node before the tooltip shows.
constexpr uint32_t kTooltipDelayMs = 1000;

bool derivesFrom(Runtime& rt, ObjectHandle h, ClassId base) {
  // A handle with no class (class id 0) matches no base.
  const ClassId cls = rt.objects->classOf(h);
  return cls && rt.classes->isA(cls, base);
}

// ---- the drawing lists ----

// The list an entity of `kind` (entity or entity3d) is shown in: the program's, or its parent's
// shownChildren when the parent is of the same kind; null when it is in none.
ListCore* drawingListFor(Runtime& rt, ObjectHandle program, ObjectHandle object, ClassId kind, int32_t** count) {
  // Only a direct child of the program has a counter, so count stays null for entities nested
  // under a parent. A child whose parent is of the other kind (an entity under an entity3d) is in
  // no list and is not drawn.
  AppState* app = appState(rt, program);
  const ObjectHandle parent = rt.objects->parent(object);
  *count = nullptr;
  if (parent == program && app) {
    *count = kind == kClassEntity ? &app->entityCount : &app->entity3dCount;
    return kind == kClassEntity ? &app->entityList : &app->entity3dList;
  }
  if (parent && derivesFrom(rt, parent, kind))
    if (ObjectRecord* r = rt.objects->find(parent)) return &r->entity.shown();
  return nullptr;
}

void showHook(Runtime& rt, ObjectHandle program, ObjectHandle object) {
  // Lights and fog are tested before the entity kinds. Showing the same light or fog again is a
  // no-op, while a second, different fog is refused.
  if (program == object) return;
  AppState* app = appState(rt, program);
  if (derivesFrom(rt, object, kClassLight)) {
    if (!app || app->lightList.contains(object)) return;
    if (app->lightList.count() >= kMostLights) {
      rt.error.raise(kErrDenied);
      return;
    }
    app->lightList.addTail(object);
    return;
  }
  if (derivesFrom(rt, object, kClassFog)) {
    if (!app || app->fog == object) return;
    if (app->fog) {
      rt.error.raise(kErrDenied);
      return;
    }
    app->fog = object;
    return;
  }
  // The first kind the object derives from decides; the loop returns after it even when no list
  // was found.
  for (ClassId kind : {kClassEntity, kClassEntity3d}) {
    if (!derivesFrom(rt, object, kind)) continue;
    int32_t* count = nullptr;
    if (ListCore* list = drawingListFor(rt, program, object, kind, &count)) {
      list->addTail(object);
      if (count) ++*count;
    }
    return;
  }
}

void hideHook(Runtime& rt, ObjectHandle program, ObjectHandle object) {
  if (program == object) return;
  AppState* app = appState(rt, program);
  if (derivesFrom(rt, object, kClassLight)) {
    if (app) app->lightList.remove(object);
    return;
  }
  if (derivesFrom(rt, object, kClassFog)) {
    if (app && app->fog == object) app->fog = 0;
    return;
  }
  for (ClassId kind : {kClassEntity, kClassEntity3d}) {
    if (!derivesFrom(rt, object, kind)) continue;
    int32_t* count = nullptr;
    if (ListCore* list = drawingListFor(rt, program, object, kind, &count)) {
      // The counter drops only when remove found the object, so hiding twice never lowers
      // entityCount more than once.
      if (list->remove(object) && count) --*count;
    }
    return;
  }
}


void sort2d(Runtime& rt, ObjectHandle program) {
  if (AppState* app = appState(rt, program)) sortByDepth(rt, app->entityList, 1);
  // Marked sorted even when the program has no state. The sign is 1, so depths are ascending.
  drawingState().sorted2d = true;
}

// ---- drawing ----

void resetEntityDrawingState() {
  // This state is applied before every entity's render, so each render starts from the same GL
  // state whatever the previous one left. The alpha test discards fully transparent fragments, so
  // they write no depth and cannot be picked.
  glPointSize(1);
  glLineWidth(1);
  glDisable(GL_LINE_STIPPLE);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_NOTEQUAL, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  DrawingState& d = drawingState();
  d.userPushCount = 0;
  // Units are counted from 1: unit n is bit n-1 of enabledUnits.
  d.activeUnit = 1;
  d.enabledUnits = 0;
}

// Texturing off on every unit the render turned on, highest first.
void disableUsedUnits() {
  DrawingState& d = drawingState();
  const ActiveTextureFn select = screenRecord().activeTextureFn;
  // For example, a mask of 0b101 disables unit 3 and then unit 1, then selects unit 0 again.
  // Without a select function, only the current unit is disabled.
  for (int32_t unit = 32; unit >= 1; --unit) {
    if (!(d.enabledUnits & (1u << (unit - 1)))) continue;
    if (select) select(GL_TEXTURE0 + static_cast<uint32_t>(unit - 1));
    glDisable(GL_TEXTURE_2D);
  }
  if (d.enabledUnits && select) select(GL_TEXTURE0);
  d.enabledUnits = 0;
  d.activeUnit = 1;
}

// Whether the entity's render is the built-in sprite's, which draws one textured quad and never
// raises: texturing may then stay on from one such render to the next.
bool drawsOneTexturedQuad(Runtime& rt, const ObjectRecord& r) {
  // The lookup runs once per process.
  static const NativeHandler spriteRender = NativeBindings::find("sprite", ":render()");
  const ClassRecord* c = rt.classes->get(r.cls);
  if (!c || !spriteRender) return false;
  const SpecialSlot slot = c->special[kRoleRender];
  // Handlers are compared by identity, so a subclass whose render slot still holds the sprite's
  // native handler also qualifies.
  return slot.kind == kHandlerNative && NativeRoutineTable::instance().at(slot.handler) == spriteRender;
}

// Draws one entity and its shown children; the caller made its layer. False when a render raised:
// the whole traversal stops there, with everything the failed render left pushed undone.
bool renderEntity2d(Runtime& rt, ObjectHandle e, int depth = 0) {
  ObjectRecord* r = rt.objects->find(e);
  // A handle with no record draws nothing but does not stop the traversal.
  if (!r) return true;
  DrawingState& d = drawingState();
  // The outer level holds the entity's transform. The inner level is what the render draws under;
  // it is rebuilt below when the render added layers.
  glPushMatrix();  // outer
  const auto savedModulation = d.colorModulation;
  const int32_t k0 = d.pickCount;
  const EntityFields& f = r->entity;
  d.colorModulation = {savedModulation[0] * f.tintRed, savedModulation[1] * f.tintGreen,
                       savedModulation[2] * f.tintBlue, savedModulation[3] * f.alpha};
  glColor4f(d.colorModulation[0], d.colorModulation[1], d.colorModulation[2], d.colorModulation[3]);
  // Positions are floored, as getxpos reports them: 2.7 draws at 2.
  glTranslatef(std::floor(f.posX), std::floor(f.posY), 0);
  glRotatef(f.rotZ, 0, 0, 1);
  glScalef(f.scaleX, f.scaleY, 1);
  resetEntityDrawingState();
  glPushMatrix();  // inner
  const int32_t k1 = d.pickCount;
  // The mark is taken before the render, so that a failed render's leftovers can be unwound to it.
  const DrawingMark mark = drawingMark();
  d.texturingMayStay = drawsOneTexturedQuad(rt, *r);
  if (!d.texturingMayStay) settleTexturing();
  const bool failed = callSpecialGuarded(rt, e, kRoleRender, nullptr, 0).raised;
  d.texturingMayStay = false;
  disableUsedUnits();
  // On failure, both matrix levels are popped with no z shift, and the caller's modulation is
  // restored.
  if (failed) {
    settleTexturing();
    unwindTo(mark);
    glPopMatrix();
    glPopMatrix();
    d.colorModulation = savedModulation;
    return false;
  }
  undoUserPushes();
  if (d.pickCount != k1) {
    glPopMatrix();
    // The inner matrix is replaced with one moved along z by the number of layers the render
    // added, so that the children drawn next lie past them.
    glTranslatef(0, 0, static_cast<float>(d.pickCount - k1));
    glPushMatrix();
  }
  bool ok = true;
  // GL's model-view stack holds at least 32 matrices: each level takes two and a render may push 8
  // more, so levels deeper than 10 below a listed entity are not drawn (which also bounds the recursion).
  constexpr int kDeepest = 10;
  // The record is looked up again because the render may have changed or freed it.
  if ((r = rt.objects->find(e)) && r->entity.shownChildren && depth < kDeepest) {
    // A snapshot: a render may show or hide entities of this very list.
    for (uint32_t child : r->entity.shownChildren->words()) {
      // Entities destroyed during an earlier render are skipped, and their siblings are still
      // drawn.
      if (!rt.objects->valid(child)) continue;
      newLayer(child);
      if (!(ok = renderEntity2d(rt, child, depth + 1))) break;
    }
  }
  popClipOwnedBy(e);
  glPopMatrix();
  d.colorModulation = savedModulation;
  glPopMatrix();
  // After both pops, the caller's matrix moves by every layer that this entity and its subtree
  // added, so the next sibling's layer lies past them.
  glTranslatef(0, 0, static_cast<float>(d.pickCount - k0));
  return ok;
}

void renderEntityList2d(Runtime& rt, ObjectHandle program) {
  AppState* app = appState(rt, program);
  if (!app) return;
  // This object restores the modulation on every return below. It is made only after the app check
  // succeeds.
  ModulationFromCurrentColour modulation;
  if (app->entityCount <= 0) return;
  DrawingState& d = drawingState();
  // With autosort off (a sign of 0), the list stays in show order and stays marked unsorted.
  if (!d.sorted2d && app->autosort2dSign != 0) {
    sortByDepth(rt, app->entityList, app->autosort2dSign);
    d.sorted2d = true;
  }
  for (uint32_t e : app->entityList.words()) {
    if (!rt.objects->valid(e)) continue;
    newLayer(e);
    // After the first render that raises, the rest of the list is not drawn this frame.
    if (!renderEntity2d(rt, e)) break;
  }
  settleTexturing();
}

void renderOne2d(Runtime& rt, ObjectHandle e) {
  if (!rt.objects->valid(e)) return;
  ModulationFromCurrentColour modulation;
  const ObjectHandle previous = drawingState().pickEntity;
  newLayer(e);
  renderEntity2d(rt, e);
  settleTexturing();
  // A fresh layer is opened for the entity that was current before, so what the caller draws next
  // still picks as that entity.
  newLayer(previous);
}

// ---- picking ----

void pick(Runtime& rt) {
  PointerState& p = rt.task.events.pointer;
  // Clearing first makes every early return report that nothing is under the pointer.
  p.mouseOverEntity = 0;
  p.mouseOverNode = 0;
  const ScreenRecord& scr = screenRecord();
  if (!screenOpen() || !rt.applicationActive) return;
  if (p.mouseX < 0 || p.mouseY < 0 || p.mouseX >= scr.screenWidth || p.mouseY >= scr.screenHeight) return;
  // If nothing is read, 0xFFFF gives layer 0, which picks nothing.
  GLushort depth = 0xFFFF;
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL rows count from the bottom: on a 600-high screen, mouseY 0 reads row 599. A depth of 65530
  // gives layer 5.
  glReadPixels(p.mouseX, scr.screenHeight - p.mouseY - 1, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, &depth);
  const DrawingState& d = drawingState();
  const int32_t layer = 65535 - static_cast<int32_t>(depth);
  // Layers past this frame's count hold earlier frames' entries: they pick as nothing.
  if (layer <= 0 || layer >= d.pickCount || layer >= static_cast<int32_t>(d.pickSlots.size())) return;
  const PickSlot& slot = d.pickSlots[static_cast<size_t>(layer)];
  if (!rt.objects->valid(slot.entity)) return;
  p.mouseOverEntity = slot.entity;
  p.mouseOverNode = slot.node;
}

// ---- tooltips ----

struct TooltipState {
  uint32_t hoverSince = 0;
  // hoverSince 0 means that no hover is being timed; a clock reading of 0 is stored as 1 to keep
  // that meaning.
  ObjectHandle hoverEntity = 0;
  int32_t hoverNode = 0;
  bool shown = false;
  float x = 0, y = 0;
};
TooltipState gTooltip;

void drawTooltip(Runtime& rt, ObjectHandle font, float x, float y, std::string_view text) {
  const SceneHooks& hooks = sceneHooks();
  if (!font || !hooks.textWidth || !hooks.fontHeight || !hooks.print) return;
  const int32_t w = hooks.textWidth(rt, font, text);
  const int32_t h = hooks.fontHeight(rt, font);
  // The box is centred on x, half the text width plus 4 on each side and 8 taller than the font. A
  // width of 40 spans -24 to 24, with the text starting at x -19.
  const float f = static_cast<float>(4 + w / 2);
  const auto& m = drawingState().colorModulation;
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(x, y, 65535);
  glColor4f(m[0], m[1], m[2] * 0.875f, m[3]);
  glRectf(-f, 0, f, static_cast<float>(8 + h));
  glColor4f(0, 0, 0, 1);
  glBegin(GL_LINE_LOOP);
  // The 0.5 offsets put the one-pixel outline on pixel centres.
  glVertex2f(-f + 0.5f, 0.5f);
  glVertex2f(f - 0.5f, 0.5f);
  glVertex2f(f - 0.5f, static_cast<float>(8 + h) - 0.5f);
  glVertex2f(-f + 0.5f, static_cast<float>(8 + h) - 0.5f);
  glEnd();
  hooks.print(rt, font, static_cast<int32_t>(5 - f), 6, text);
  glPopMatrix();
}

void tooltip(Runtime& rt) {
  const PointerState& p = rt.task.events.pointer;
  const ObjectRecord* over = p.mouseOverEntity ? rt.objects->find(p.mouseOverEntity) : nullptr;
  // The state resets when feedback is off, when the pointer is over nothing or over an entity
  // without a tooltip, or while any entity is pressed.
  if (!p.mouseFeedback || !over || !over->entity.tooltip || p.pressedEntity != 0) {
    gTooltip = TooltipState{};
    return;
  }
  const uint32_t now = platform::millisecondClock();
  // A change of entity or node restarts the timer. The unsigned subtraction below stays correct
  // when the clock wraps.
  if (gTooltip.hoverSince == 0 || p.mouseOverEntity != gTooltip.hoverEntity || p.mouseOverNode != gTooltip.hoverNode) {
    gTooltip = TooltipState{now ? now : 1, p.mouseOverEntity, p.mouseOverNode, false, 0, 0};
  } else if (!gTooltip.shown && now - gTooltip.hoverSince >= kTooltipDelayMs) {
    gTooltip.shown = true;
    gTooltip.x = static_cast<float>(p.mouseX);
    // The position is frozen when the tooltip first shows, 16 pixels below the pointer, so it does
    // not follow later moves over the same node.
    gTooltip.y = static_cast<float>(p.mouseY + 16);
  }
  if (!gTooltip.shown) return;
  const ObjectHandle font = sceneHooks().systemFont ? sceneHooks().systemFont(rt) : 0;
  // Blending is turned on only around the tooltip draw.
  glEnable(GL_BLEND);
  drawTooltip(rt, font, gTooltip.x, gTooltip.y, rt.strings.get(over->entity.tooltip));
  glDisable(GL_BLEND);
}

// Installs this file's functions into the shared scene hooks during static initialisation; the
// bool exists only to run the lambda.
const bool kHooked = [] {
  SceneHooks& h = sceneHooks();
  h.showHook = showHook;
  h.hideHook = hideHook;
  h.render2d = renderEntityList2d;
  h.renderEntity = renderOne2d;
  h.sort2d = sort2d;
  h.pick = pick;
  h.tooltip = tooltip;
  return true;
}();

}  // namespace

void sortByDepth(Runtime& rt, ListCore& list, int32_t sign) {
  // Entities without a record sort as depth 0. With sign -1, the order reverses: depths 1 and 3
  // come out as 3, 1.
  list.sort([&rt, sign](uint32_t a, uint32_t b) {
    const ObjectRecord* ra = rt.objects->find(a);
    const ObjectRecord* rb = rt.objects->find(b);
    const float za = ra ? ra->entity.posZ : 0, zb = rb ? rb->entity.posZ : 0;
    const int order = za < zb ? -1 : za > zb ? 1 : 0;
    return sign < 0 ? -order : order;
  });
}

}  // namespace vespra
