// Classes `textlayer` and `bitmaplayer`: entities that show a text map or a texture (in the console's
// multiscreen mode, or anywhere an entity is drawn). Everything but construction, drawing and freeing
// is handed unchanged to the wrapped object's method of the same signature.
#include <algorithm>
#include <array>
#include <type_traits>
#include <string_view>
#include <utility>

#include "console/textmap.h"
#include "core/builtin_classes.h"
#include "core/class_table.h"
#include "core/native.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "graphics/screen.h"
#include "graphics/texture.h"

namespace vespra {
namespace {

// Two final state types under one base let adopt refuse, with kErrDenied, a layer whose native
// state belongs to the other layer class, while freeLayer and the forwards read the wrapped handle
// the same way for both.
struct LayerState : NativeState {
  ObjectHandle wrapped = 0;  // a counted reference: the text map or the texture
};
struct TextLayerState final : LayerState {};
struct BitmapLayerState final : LayerState {};

// The layer's state as State; every caller below treats a null answer as having no state to work
// on.
template <typename State>
State* layerOf(Runtime& rt, ObjectHandle layer) {
  return rt.objects->nativeAs<State>(layer);
}

// A failed constructor raises the code, drops the reference to the layer it was building and puts
// 0 in the caller's int result slot.
int32_t failConstruction(NativeCall& c, int32_t code) {
  c.raise(code);
  c.rt.objects->release(c.self);
  c.returnInt(0);
  return 0;
}

// Gives the layer its state wrapping `object` (whose reference the layer takes over); 0 or an error.
template <typename State>
int32_t adopt(Runtime& rt, ObjectHandle layer, ObjectHandle object) {
  // A missing record answers kErrBadHandle and a state of the other layer class kErrDenied; in
  // both cases the layer keeps nothing, so the caller still owns object's reference and must
  // release it.
  ObjectRecord* r = rt.objects->find(layer);
  if (!r) return kErrBadHandle;
  if (r->native && !dynamic_cast<State*>(r->native.get())) return kErrDenied;
  // The new state goes in before the old wrapped object is released, so the record never holds a
  // handle that was just given back.
  const ObjectHandle old = r->native ? static_cast<State*>(r->native.get())->wrapped : 0;
  auto s = std::make_unique<State>();
  s->wrapped = object;
  r->native = std::move(s);
  if (old) rt.objects->release(old);
  return 0;
}

template <typename State>
int32_t freeLayer(NativeCall& c) {
  // The state is reset before the wrapped reference is released, so the layer names no object at
  // the moment release runs.
  ObjectRecord* r = c.rt.objects->find(c.self);
  State* s = layerOf<State>(c.rt, c.self);
  if (!r || !s) return 0;
  const ObjectHandle wrapped = s->wrapped;
  r->native.reset();
  if (wrapped) c.rt.objects->release(wrapped);
  return 0;
}

// Wrapping an existing object: null is error 303, an object of another class 400.
template <typename State>
int32_t constructWrapping(NativeCall& c, ClassId cls) {
  const ObjectHandle h = c.objectArg(1);
  if (!h) return failConstruction(c, kErrNullObject);
  if (!c.rt.objects->valid(h) || !c.rt.classes->isA(c.rt.objects->classOf(h), cls)) return failConstruction(c, kErrBadHandle);
  // The reference is taken before adopt so that the layer can own it; when adopt fails it is given
  // back here, which leaves the argument's count as it was before the call.
  c.rt.objects->addRef(h);
  if (const int32_t err = adopt<State>(c.rt, c.self, h)) {
    c.rt.objects->release(h);
    return failConstruction(c, err);
  }
  return 0;
}

// ---- textlayer ----

int32_t textLayerOwnMap(NativeCall& c, ObjectHandle charset, int32_t columns, int32_t rows) {
  // Clearing first tells a failure of makeTextmap apart from an older error; a null map with no
  // error set falls back to kErrDenied.
  c.rt.error.clear();
  const ObjectHandle map = makeTextmap(c.rt, charset, columns, rows);
  if (!map) return failConstruction(c, c.rt.error ? c.rt.error.code : kErrDenied);
  c.rt.objects->setParent(map, c.self);
  if (const int32_t err = adopt<TextLayerState>(c.rt, c.self, map)) {
    c.rt.objects->release(map);
    return failConstruction(c, err);
  }
  return 0;
}

int32_t textLayerSized(NativeCall& c) { return textLayerOwnMap(c, 0, c.intArg(1), c.intArg(2)); }
int32_t textLayerCharset(NativeCall& c) { return textLayerOwnMap(c, c.objectArg(1), c.intArg(2), c.intArg(3)); }
int32_t textLayerWrap(NativeCall& c) { return constructWrapping<TextLayerState>(c, kClassTextmap); }

// A layer without state draws nothing and raises no error.
int32_t textLayerRender(NativeCall& c) {
  if (TextLayerState* s = layerOf<TextLayerState>(c.rt, c.self)) renderTextmap(c.rt, s->wrapped);
  return 0;
}

// ---- bitmaplayer ----

// A texture made for the layer by the texture constructor of the same signature, with the layer's
// own arguments; then uploaded, with automatic refresh on.
int32_t bitmapLayerOwnTexture(NativeCall& c, std::string_view constructor, bool clear) {
  const ObjectHandle texture = c.rt.objects->create(kClassTexture);
  if (!texture) return failConstruction(c, kErrOutOfMemory);
  c.rt.objects->setParent(texture, c.self);
  c.rt.error.clear();
  const NativeHandler make = NativeBindings::find("texture", constructor);
  // The inner call gets result slots of its own, so the texture constructor's answer cannot
  // overwrite the layer constructor's result; it shares the stack and sp, so it reads the layer's
  // own arguments.
  int32_t ia = static_cast<int32_t>(texture);
  double fa = 0;
  NativeCall inner{c.rt, texture, c.stack, c.sp, &ia, &fa};
  if (make) make(inner);
  TextureState* t = textureState(c.rt, texture);
  // Failure means no constructor for that signature, an error raised by it, or a texture without
  // state afterwards; the code is the raised error's, else kErrDenied.
  if (!make || c.rt.error || !t) {
    const int32_t err = !make ? kErrDenied : c.rt.error ? c.rt.error.code : kErrDenied;
    // The texture constructor may already have released its receiver, as failConstruction does
    // here; checking releasedPending keeps it from being released a second time.
    if (ObjectRecord* r = c.rt.objects->find(texture); r && !r->releasedPending) c.rt.objects->release(texture);
    return failConstruction(c, err);
  }
  // The blank constructor's pixels are all set to zero and the clip is reset before the first
  // upload.
  if (clear) {
    std::fill(t->image.pixels.begin(), t->image.pixels.end(), 0u);
    t->resetClip();
  }
  uploadTexture(*t);
  t->autoRefresh = true;
  if (const int32_t err = adopt<BitmapLayerState>(c.rt, c.self, texture)) {
    c.rt.objects->release(texture);
    return failConstruction(c, err);
  }
  return 0;
}

int32_t bitmapLayerBlank(NativeCall& c) { return bitmapLayerOwnTexture(c, ":constructor(int,int,int)", true); }
int32_t bitmapLayerFile(NativeCall& c) { return bitmapLayerOwnTexture(c, ":constructor(string,int)", false); }
int32_t bitmapLayerFileSquare(NativeCall& c) { return bitmapLayerOwnTexture(c, ":constructor(string,int,int)", false); }
int32_t bitmapLayerFileBox(NativeCall& c) { return bitmapLayerOwnTexture(c, ":constructor(string,int,int,int)", false); }
int32_t bitmapLayerWrap(NativeCall& c) { return constructWrapping<BitmapLayerState>(c, kClassTexture); }

// The whole image as one quad centred on the layer, covering every pixel of its width and height.
int32_t bitmapLayerRender(NativeCall& c) {
  BitmapLayerState* s = layerOf<BitmapLayerState>(c.rt, c.self);
  TextureState* t = s ? textureState(c.rt, s->wrapped) : nullptr;
  if (!t || !t->hasBuffer() || !screenOpen()) return 0;
  // Corners from -(w/2) to w - w/2 - 1 span exactly w pixels: w = 5 gives -2..2 and w = 4 gives
  // -2..1, so an odd size puts its extra pixel on the left.
  const int32_t w = t->width(), h = t->height();
  sendColour(0xFFFFFFFFu);
  drawTextureRect(*t, -(w / 2), -(h / 2), w - w / 2 - 1, h - h / 2 - 1);
  return 0;
}

// ---- forwarding ----

constexpr std::array kTextLayerForwards = {
    ":autoscroll(boolean)", ":centertext(int)", ":centertext(float)", ":centertext(string)", ":cls()",
    "charset:getcharset()", "int:getcursorcolor()", "int:getcursorx()", "int:getcursory()", "int:getheight()",
    "int:gethighlight()", "int:getink()", "int:getwidth()", ":hidecursor()", ":highlight(int)", ":ink(int)",
    "boolean:iscursorvisible()", ":linefeed()", ":locate(int,int)", ":print(int)", ":print(float)",
    ":print(string)", ":printat(int,int,int)", ":printat(int,int,float)", ":printat(int,int,string)",
    ":printchar(int)", ":println(int)", ":println(float)", ":println(string)", ":scroll(int,int,boolean)",
    ":scroll(int,int,int,int,int,int,boolean)", ":setcharset(charset)", ":setcursorcolor(int)", ":showcursor()",
};

// A layer takes every one of these in one class with no mode check, unlike the console; getwidth,
// getheight and setcharset go straight to the wrapped object, and only this list adds autorefresh
// and refresh.
constexpr std::array kBitmapLayerForwards = {
    ":autorefresh(boolean)", ":beziercurve(int,int,int,int,int,int,int,int)", ":brush(int)", ":brush(int,int)",
    ":circle(int,int,int,int)", ":clip(int,int,int,int)", ":cls()", ":copy(texture)",
    ":drawtext(charset,int,int,string)", ":drawto(int,int)", ":ellipse(int,int,int,int,int)", ":fill(int)",
    ":flip180()", ":floodfill(int,int)", "int:getbrushmask()", "int:getbrushop()", "int:getcursorx()",
    "int:getcursory()", "int:getfilter()", "float:getheading()", "int:getheight()", "int:getink()",
    "float:getturtlex()", "float:getturtley()", "int:getwidth()", ":gobackward(float)", ":goforward(float)",
    ":grayscale()", ":hline(int,int,int)", ":home()", ":ink(int)", ":line(int,int,int,int)", ":line(float,float)",
    ":loadimage(string)", ":mask(int,int)", ":mirrorx()", ":mirrory()", ":negative()", "int:peek(int)",
    ":pendown()", ":penup()", ":plot(int,int)", "int:point(int,int)", ":poke(int,int)",
    ":rect(int,int,int,int,int)", ":refresh()", ":rescale(int,int,int)", ":saveimage(string)",
    ":scroll(int,int,boolean)", ":scroll(int,int,int,int,int,int,boolean)", ":sepia()", ":setfilter(int)",
    ":setheading(float)", ":setposition(float,float)", ":stamp(texture,int,int)",
    ":triangle(int,int,int,int,int,int,int)", ":turnleft(float)", ":turnright(float)", ":vline(int,int,int)",
};

// Calls the wrapped object's routine for the same signature with the caller's arguments and result
// slots. A routine not built yet answers as every unbuilt one does (101).
template <typename State, const auto& Signatures, size_t I>
int32_t forward(NativeCall& c) {
  // Looked up once, on the first call of each instantiation, and shared by every layer of the
  // class.
  static const NativeHandler target =
      NativeBindings::find(std::is_same_v<State, TextLayerState> ? "textmap" : "texture", Signatures[I]);
  State* s = layerOf<State>(c.rt, c.self);
  // A stale wrapped handle raises kErrBadHandle before a missing routine is reported.
  if (!s || !c.rt.objects->valid(s->wrapped)) {
    c.raise(kErrBadHandle);
    return 0;
  }
  if (!target) return unbuiltRoutine(c);
  // The inner call shares the caller's stack and result slots, so the wrapped routine's answer
  // lands where the layer method's caller reads it.
  NativeCall inner{c.rt, s->wrapped, c.stack, c.sp, c.ia, c.fa};
  return target(inner);
}

// The index sequence expands into one binding per signature, each with its own forward
// instantiation and therefore its own cached target.
template <typename State, const auto& Signatures, size_t... I>
NativeBindings forwardings(const char* layerClass, std::index_sequence<I...>) {
  return NativeBindings{{layerClass, Signatures[I], forward<State, Signatures, I>}...};
}

const NativeBindings kTextForwards = forwardings<TextLayerState, kTextLayerForwards>(
    "textlayer", std::make_index_sequence<kTextLayerForwards.size()>());
const NativeBindings kBitmapForwards = forwardings<BitmapLayerState, kBitmapLayerForwards>(
    "bitmaplayer", std::make_index_sequence<kBitmapLayerForwards.size()>());

const NativeBindings kBindings{
    {"textlayer", ":constructor(int,int)", textLayerSized},
    {"textlayer", ":constructor(charset,int,int)", textLayerCharset},
    {"textlayer", ":constructor(textmap)", textLayerWrap},
    {"textlayer", ":render()", textLayerRender},
    {"textlayer", ":free()", freeLayer<TextLayerState>},
    {"bitmaplayer", ":constructor(int,int,int)", bitmapLayerBlank},
    {"bitmaplayer", ":constructor(string,int)", bitmapLayerFile},
    {"bitmaplayer", ":constructor(string,int,int)", bitmapLayerFileSquare},
    {"bitmaplayer", ":constructor(string,int,int,int)", bitmapLayerFileBox},
    {"bitmaplayer", ":constructor(texture)", bitmapLayerWrap},
    {"bitmaplayer", ":render()", bitmapLayerRender},
    {"bitmaplayer", ":free()", freeLayer<BitmapLayerState>},
};

}  // namespace
}  // namespace vespra
