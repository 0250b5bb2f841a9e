// Most drawing and text methods of the console hand the call, arguments unchanged, to the method of
// the same signature on what the current mode shows: the text map in text mode, the canvas texture in
// bitmap mode. In a mode that has no such method the call does nothing and answers 0 (0.0, false, a
// null handle). Each signature is listed once with the modes that take it.
#include <array>
#include <string_view>
#include <utility>

#include "console/charset.h"
#include "console/console_state.h"
#include "console/textmap.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "graphics/screen.h"

namespace vespra {
namespace {

enum Takers : uint8_t { kText = 1, kBitmap = 2, kBoth = 3 };

struct Forward {
  std::string_view signature;
  Takers takers;
};

constexpr std::array kForwards = {
    // Text mode.
    Forward{":autoscroll(boolean)", kText}, Forward{":centertext(int)", kText}, Forward{":centertext(float)", kText},
    Forward{":centertext(string)", kText}, Forward{"charset:getcharset()", kText},
    Forward{"int:getcursorcolor()", kText}, Forward{"int:gethighlight()", kText}, Forward{":hidecursor()", kText},
    Forward{":showcursor()", kText}, Forward{"boolean:iscursorvisible()", kText}, Forward{":highlight(int)", kText},
    Forward{":linefeed()", kText}, Forward{":locate(int,int)", kText}, Forward{":print(int)", kText},
    Forward{":print(float)", kText}, Forward{":print(string)", kText}, Forward{":println(int)", kText},
    Forward{":println(float)", kText}, Forward{":println(string)", kText}, Forward{":printat(int,int,int)", kText},
    Forward{":printat(int,int,float)", kText}, Forward{":printat(int,int,string)", kText},
    Forward{":printchar(int)", kText}, Forward{":setcursorcolor(int)", kText},
    // Text and bitmap modes.
    Forward{":cls()", kBoth}, Forward{":ink(int)", kBoth}, Forward{"int:getink()", kBoth},
    Forward{"int:getcursorx()", kBoth}, Forward{"int:getcursory()", kBoth}, Forward{"int:peek(int)", kBoth},
    Forward{":poke(int,int)", kBoth}, Forward{":scroll(int,int,boolean)", kBoth},
    Forward{":scroll(int,int,int,int,int,int,boolean)", kBoth},
    // Bitmap mode.
    Forward{":beziercurve(int,int,int,int,int,int,int,int)", kBitmap}, Forward{":brush(int)", kBitmap},
    Forward{":brush(int,int)", kBitmap}, Forward{":circle(int,int,int,int)", kBitmap},
    Forward{":clip(int,int,int,int)", kBitmap}, Forward{":copy(texture)", kBitmap},
    Forward{":drawtext(charset,int,int,string)", kBitmap}, Forward{":drawto(int,int)", kBitmap},
    Forward{":ellipse(int,int,int,int,int)", kBitmap}, Forward{":fill(int)", kBitmap}, Forward{":flip180()", kBitmap},
    Forward{":floodfill(int,int)", kBitmap}, Forward{"int:getbrushmask()", kBitmap},
    Forward{"int:getbrushop()", kBitmap}, Forward{"int:getfilter()", kBitmap}, Forward{"float:getheading()", kBitmap},
    Forward{"float:getturtlex()", kBitmap}, Forward{"float:getturtley()", kBitmap},
    Forward{":gobackward(float)", kBitmap}, Forward{":goforward(float)", kBitmap}, Forward{":grayscale()", kBitmap},
    Forward{":hline(int,int,int)", kBitmap}, Forward{":home()", kBitmap}, Forward{":line(int,int,int,int)", kBitmap},
    Forward{":line(float,float)", kBitmap}, Forward{":loadimage(string)", kBitmap}, Forward{":mask(int,int)", kBitmap},
    Forward{":mirrorx()", kBitmap}, Forward{":mirrory()", kBitmap}, Forward{":negative()", kBitmap},
    Forward{":pendown()", kBitmap}, Forward{":penup()", kBitmap}, Forward{":plot(int,int)", kBitmap},
    Forward{"int:point(int,int)", kBitmap}, Forward{":rect(int,int,int,int,int)", kBitmap},
    Forward{":rescale(int,int,int)", kBitmap}, Forward{":saveimage(string)", kBitmap},
    Forward{":sepia()", kBitmap}, Forward{":setfilter(int)", kBitmap}, Forward{":setheading(float)", kBitmap},
    Forward{":setposition(float,float)", kBitmap}, Forward{":stamp(texture,int,int)", kBitmap},
    Forward{":triangle(int,int,int,int,int,int,int)", kBitmap}, Forward{":turnleft(float)", kBitmap},
    Forward{":turnright(float)", kBitmap}, Forward{":vline(int,int,int)", kBitmap},
};

// The object that takes a call in the console's current mode, 0 when none does.
ObjectHandle takerOf(Runtime& rt, const ConsoleState& s, Takers takers) {
  const ObjectHandle h = s.mode == kTextMode && (takers & kText)       ? s.textMap
                         : s.mode == kBitmapMode && (takers & kBitmap) ? s.canvasTexture
                                                                       : 0;
  return h && rt.objects->valid(h) ? h : 0;
}

int32_t handOn(NativeCall& c, NativeHandler target, ObjectHandle receiver) {
  NativeCall inner{c.rt, receiver, c.stack, c.sp, c.ia, c.fa};
  return target(inner);
}

template <size_t I>
int32_t forward(NativeCall& c) {
  static constexpr Forward kF = kForwards[I];
  static const NativeHandler toText = (kF.takers & kText) ? NativeBindings::find("textmap", kF.signature) : nullptr;
  static const NativeHandler toTexture =
      (kF.takers & kBitmap) ? NativeBindings::find("texture", kF.signature) : nullptr;
  ConsoleState* s = consoleOf(c);
  c.returnInt(0);
  c.returnFloat(0);
  if (!s) return 0;
  const ObjectHandle receiver = takerOf(c.rt, *s, kF.takers);
  const NativeHandler target = s->mode == kTextMode ? toText : toTexture;
  if (!receiver) return 0;
  if (!target) return c.raise(kErrDenied), 0;  // a method missing from the table: a build fault
  return handOn(c, target, receiver);
}

// getwidth and getheight: columns and rows in text mode, the canvas's size in bitmap mode, the
// window's client size otherwise.
template <bool Width>
int32_t size(NativeCall& c) {
  static const NativeHandler toText = NativeBindings::find("textmap", Width ? "int:getwidth()" : "int:getheight()");
  static const NativeHandler toTexture =
      NativeBindings::find("texture", Width ? "int:getwidth()" : "int:getheight()");
  ConsoleState* s = consoleOf(c);
  c.returnInt(0);
  if (!s) return 0;
  if (const ObjectHandle receiver = takerOf(c.rt, *s, kBoth))
    return handOn(c, s->mode == kTextMode ? toText : toTexture, receiver);
  if (screenOpen()) c.returnInt(Width ? screenRecord().screenWidth : screenRecord().screenHeight);
  return 0;
}

// The text map takes the charset; the window then fits the grid in the charset's cells (its draw
// size: the width of one character is 0 for a charset that does not map it).
int32_t setcharset(NativeCall& c) {
  static const NativeHandler toText = NativeBindings::find("textmap", ":setcharset(charset)");
  ConsoleState* s = consoleOf(c);
  const ObjectHandle receiver = s ? takerOf(c.rt, *s, kText) : 0;
  if (!receiver || !toText) return 0;
  handOn(c, toText, receiver);
  if (c.rt.error) return 0;
  const TextmapState* t = textmapState(c.rt, receiver);
  const CharsetState* cs = t ? charsetState(c.rt, t->charset) : nullptr;
  if (!cs || !resizeConsoleWindow(c.rt, t->columns * cs->drawWidth, t->rows * cs->drawHeight)) c.raise(kErrDenied);
  else centreInWindow(c.rt, receiver);
  return 0;
}

template <size_t... I>
NativeBindings forwardings(std::index_sequence<I...>) {
  return NativeBindings{{"%console", kForwards[I].signature.data(), forward<I>}...};
}
const NativeBindings kForwardBindings = forwardings(std::make_index_sequence<kForwards.size()>());

const NativeBindings kBindings{
    {"%console", "int:getwidth()", size<true>},
    {"%console", "int:getheight()", size<false>},
    {"%console", ":setcharset(charset)", setcharset},
};

}  // namespace
}  // namespace vespra
