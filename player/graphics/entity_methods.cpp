// Class `entity`: the methods of every 2D drawable. Its state is the entity part of the object record
// (position, depth, rotation, scale, tint, flags, tooltip); drawing and picking are in entity_scene.cpp.
#include <algorithm>
#include <cmath>

#include "core/messages.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/program_init.h"
#include "core/runtime.h"
#include "graphics/entity_common_methods.h"
#include "graphics/scheduled_messages.h"
#include "graphics/screen.h"

namespace vespra {

namespace {

using namespace entity_methods;

// Degrees are turned into radians with this constant in movedir.
constexpr double kPi = 3.14159265358979323846;

// Floors a float and saturates it to the int32 range. NaN fails the `f >= INT32_MIN` test and
// gives INT32_MIN. For example, -0.5 gives -1 and 3e10 gives INT32_MAX.
int32_t floorInt(float v) {
  const double f = std::floor(static_cast<double>(v));
  if (!(f >= INT32_MIN)) return INT32_MIN;
  if (f > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(f);
}

// Integer arguments are stored as floats, so a position set here has no fraction; movedir and the
// scale of later arithmetic can leave one.
int32_t move(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    e.posX = static_cast<float>(c.intArg(1));
    e.posY = static_cast<float>(c.intArg(2));
  });
}

int32_t moverel(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    e.posX += static_cast<float>(c.intArg(1));
    e.posY += static_cast<float>(c.intArg(2));
  });
}

// The angle is in degrees: 0 moves toward smaller y and 90 toward larger x. For example, angle 90
// and distance 10 from (0,0) gives x = 10 and y ≈ 0, with only float error left from cos.
int32_t movedir(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    const double angle = kPi * c.floatArg(1) / 180.0, distance = c.floatArg(2);
    e.posX = static_cast<float>(e.posX + distance * std::sin(angle));
    e.posY = static_cast<float>(e.posY - distance * std::cos(angle));
  });
}

int32_t setxpos(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { e.posX = static_cast<float>(c.intArg(1)); });
}
int32_t setypos(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { e.posY = static_cast<float>(c.intArg(1)); });
}
// Reads back the floored position, not the rounded one: 2.7 reads as 2 and -0.3 as -1, the same
// floor the 2D renderer applies when it translates.
int32_t getxpos(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { c.returnInt(floorInt(e.posX)); });
}
int32_t getypos(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { c.returnInt(floorInt(e.posY)); });
}

// Integer halves of the screen size: a width of 801 centres x at 400.
int32_t center(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    e.posX = static_cast<float>(screenRecord().screenWidth / 2);
    e.posY = static_cast<float>(screenRecord().screenHeight / 2);
  });
}

// The current depth is floored before the comparison, so setting the depth it already reads as
// keeps the 2D list marked sorted and avoids a resort.
int32_t setdepth(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    const int32_t depth = c.intArg(1);
    if (floorInt(e.posZ) == depth) return;
    e.posZ = static_cast<float>(depth);
    // Clearing the flag makes the next 2D draw resort the list by depth when autosort is on.
    drawingState().sorted2d = false;
  });
}

// Depth is rounded to nearest here, not floored as in setdepth's check. A NaN or out-of-range
// depth fails both comparisons and reads as 0.
int32_t getdepth(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    const double r = std::nearbyint(static_cast<double>(e.posZ));
    c.returnInt(r >= INT32_MIN && r <= INT32_MAX ? static_cast<int32_t>(r) : 0);
  });
}

int32_t setrotate(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { e.rotZ = c.floatArg(1); });
}
int32_t getrotate(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { c.returnFloat(e.rotZ); });
}

int32_t scaleBoth(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { e.scaleX = e.scaleY = nonNegative(c.floatArg(1)); });
}
int32_t scaleEach(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) {
    e.scaleX = nonNegative(c.floatArg(1));
    e.scaleY = nonNegative(c.floatArg(2));
  });
}
int32_t setxscale(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { e.scaleX = nonNegative(c.floatArg(1)); });
}
int32_t setyscale(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { e.scaleY = nonNegative(c.floatArg(1)); });
}
int32_t getxscale(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { c.returnFloat(e.scaleX); });
}
int32_t getyscale(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { c.returnFloat(e.scaleY); });
}

int32_t getblend(NativeCall& c) {
  return withEntity(c, [&](EntityFields& e) { c.returnFloat(e.alpha); });
}

// A freshly shown entity can join its drawing list out of depth order, so the list is marked
// unsorted.
int32_t show(NativeCall& c) {
  if (!recordOf(c)) return 0;
  c.rt.objects->show(c.self);
  drawingState().sorted2d = false;
  return 0;
}

int32_t allowdblclicked(NativeCall& c) {
  if (ObjectRecord* r = recordOf(c)) {
    // Only bit 0 of the argument counts: 2 clears the flag and 3 sets it.
    if (c.intArg(1) & 1)
      r->flags |= kFlagDoubleClicks;
    else
      r->flags &= ~kFlagDoubleClicks;
  }
  return 0;
}

int32_t setfocus(NativeCall& c) {
  // A hidden entity cannot take focus; the call then leaves the focus where it was and raises
  // nothing.
  if (ObjectRecord* r = recordOf(c); r && (r->flags & kFlagVisible)) c.rt.focusObject = c.self;
  return 0;
}

int32_t gotfocus(NativeCall& c) {
  // False while the application is inactive, even if this entity still holds the focus.
  c.returnBool(c.rt.applicationActive && c.rt.focusObject == c.self);
  return 0;
}

// mouseOverEntity and mouseOverNode are written by the picking pass in entity_scene.cpp.
PointerState& pointer(NativeCall& c) { return c.rt.task.events.pointer; }

int32_t ismouseover(NativeCall& c) {
  c.returnBool(pointer(c).mouseOverEntity == c.self);
  return 0;
}
int32_t getmouseovernode(NativeCall& c) {
  // -1 when the pointer is over another entity or over none. Otherwise the node comes from the
  // pick slot and can be 0.
  c.returnInt(pointer(c).mouseOverEntity == c.self ? pointer(c).mouseOverNode : -1);
  return 0;
}
int32_t ismouseovernode(NativeCall& c) {
  // Both tests are needed, because a node index means nothing without the entity it belongs to.
  c.returnBool(pointer(c).mouseOverEntity == c.self && pointer(c).mouseOverNode == c.intArg(1));
  return 0;
}
int32_t isclicked(NativeCall& c) {
  c.returnBool(pointer(c).pressedEntity == c.self);
  return 0;
}
int32_t getnodeclicked(NativeCall& c) {
  // Same rule as getmouseovernode, applied to the pressed entity.
  c.returnInt(pointer(c).pressedEntity == c.self ? pointer(c).pressedNode : -1);
  return 0;
}
int32_t isnodeclicked(NativeCall& c) {
  c.returnBool(pointer(c).pressedEntity == c.self && pointer(c).pressedNode == c.intArg(1));
  return 0;
}

int32_t settooltip(NativeCall& c) {
  ObjectRecord* r = recordOf(c);
  if (!r) return 0;
  // The text is converted before any allocation, so a failed allocation below changes nothing.
  const std::string text = printableText(c.textArg(1));
  // The string slot is created on the first call and reused after that. If creation fails,
  // out-of-memory is raised and the entity keeps no tooltip.
  if (!r->entity.tooltip) {
    r->entity.tooltip = c.rt.strings.create();
    if (!r->entity.tooltip) {
      c.raise(kErrOutOfMemory);
      return 0;
    }
  }
  c.rt.strings.set(r->entity.tooltip, text);
  return 0;
}

int32_t gettooltip(NativeCall& c) {
  // Returns nothing when the receiver has no record.
  if (ObjectRecord* r = recordOf(c)) c.returnText(c.rt.strings.get(r->entity.tooltip));
  return 0;
}

// Each entry maps a class and a signature (return type before the colon, parameter types in
// parentheses) to its handler. rotate and setrotate share a handler, and scale is overloaded by
// its parameter count.
const NativeBindings kBindings{
    {"entity", ":allowdblclicked(boolean)", allowdblclicked},
    {"entity", ":blend(float)", blend},
    {"entity", ":center()", center},
    {"entity", "int:delaymessage(object,int,string,int)", delayMessageMethod},
    {"entity", ":disable()", changeFlag<&ObjectStore::disable>},
    {"entity", ":enable()", changeFlag<&ObjectStore::enable>},
    {"entity", "float:getblend()", getblend},
    {"entity", "int:getdepth()", getdepth},
    {"entity", "int:getmouseovernode()", getmouseovernode},
    {"entity", "int:getnodeclicked()", getnodeclicked},
    {"entity", "float:getrotate()", getrotate},
    {"entity", "int:gettint()", gettint},
    {"entity", "string:gettooltip()", gettooltip},
    {"entity", "int:getxpos()", getxpos},
    {"entity", "float:getxscale()", getxscale},
    {"entity", "int:getypos()", getypos},
    {"entity", "float:getyscale()", getyscale},
    {"entity", "boolean:gotfocus()", gotfocus},
    {"entity", ":hide()", changeFlag<&ObjectStore::hide>},
    {"entity", "boolean:isclicked()", isclicked},
    {"entity", "boolean:isenabled()", hasFlag<kFlagEnabled>},
    {"entity", "boolean:ismouseover()", ismouseover},
    {"entity", "boolean:ismouseovernode(int)", ismouseovernode},
    {"entity", "boolean:isnodeclicked(int)", isnodeclicked},
    {"entity", "boolean:isrunning()", hasFlag<kFlagRunning>},
    {"entity", "boolean:isvisible()", hasFlag<kFlagVisible>},
    {"entity", ":move(int,int)", move},
    {"entity", ":movedir(float,float)", movedir},
    {"entity", ":moverel(int,int)", moverel},
    {"entity", "int:pulsemessage(object,int,string,int,int)", pulseMessageMethod},
    {"entity", ":rotate(float)", setrotate},
    {"entity", ":scale(float)", scaleBoth},
    {"entity", ":scale(float,float)", scaleEach},
    {"entity", ":sendmessage(object,int,string)", sendmessage},
    {"entity", ":setdepth(int)", setdepth},
    {"entity", ":setfocus()", setfocus},
    {"entity", ":setrotate(float)", setrotate},
    {"entity", ":settooltip(string)", settooltip},
    {"entity", ":setxpos(int)", setxpos},
    {"entity", ":setxscale(float)", setxscale},
    {"entity", ":setypos(int)", setypos},
    {"entity", ":setyscale(float)", setyscale},
    {"entity", ":show()", show},
    {"entity", ":start()", changeFlag<&ObjectStore::start>},
    {"entity", ":stop()", changeFlag<&ObjectStore::stop>},
    {"entity", ":tint(int)", tint},
};

}  // namespace

}  // namespace vespra
