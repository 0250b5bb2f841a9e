// The canvas methods of class `texture`: the texture draws on its own buffer.
#include "console/canvas_methods.h"

#include "core/runtime.h"

namespace vespra {

// Resolver for the texture class. It looks up the receiver's own texture state. When the receiver
// has none, it raises the bad-handle error and returns null, and each CanvasMethods handler bound
// below then stops without touching anything.
TextureState* selfCanvas(NativeCall& call) {
  TextureState* t = textureState(call.rt, call.self);
  if (!t) call.raise(kErrBadHandle);
  return t;
}

namespace {

using M = CanvasMethods<selfCanvas>;

// Each entry gives the class, the script signature and the handler. Overloads share a script name
// and are told apart by signature: line(int,int,int,int) goes to line and line(float,float) to
// lineAngle, and the two scroll forms go to scrollAll and scrollRegion. The six whole-image edits
// are one edit template, made once for each canvas function. Because every entry uses the
// selfCanvas resolver, the same handlers can be bound for other classes with a different resolver.
const NativeBindings kBindings{
    {"texture", ":ink(int)", M::ink},
    {"texture", "int:getink()", M::getink},
    {"texture", ":brush(int)", M::brush},
    {"texture", ":brush(int,int)", M::brushMasked},
    {"texture", "int:getbrushop()", M::getbrushop},
    {"texture", "int:getbrushmask()", M::getbrushmask},
    {"texture", ":clip(int,int,int,int)", M::clip},
    {"texture", "int:getcursorx()", M::getcursorx},
    {"texture", "int:getcursory()", M::getcursory},
    {"texture", ":plot(int,int)", M::plot},
    {"texture", ":drawto(int,int)", M::drawto},
    {"texture", ":line(int,int,int,int)", M::line},
    {"texture", ":line(float,float)", M::lineAngle},
    {"texture", ":hline(int,int,int)", M::hline},
    {"texture", ":vline(int,int,int)", M::vline},
    {"texture", ":beziercurve(int,int,int,int,int,int,int,int)", M::beziercurve},
    {"texture", ":rect(int,int,int,int,int)", M::rect},
    {"texture", ":circle(int,int,int,int)", M::circle},
    {"texture", ":ellipse(int,int,int,int,int)", M::ellipse},
    {"texture", ":triangle(int,int,int,int,int,int,int)", M::triangle},
    {"texture", ":floodfill(int,int)", M::floodfill},
    {"texture", ":fill(int)", M::fill},
    {"texture", ":cls()", M::cls},
    {"texture", ":penup()", M::penup},
    {"texture", ":pendown()", M::pendown},
    {"texture", ":home()", M::home},
    {"texture", ":setposition(float,float)", M::setposition},
    {"texture", ":setheading(float)", M::setheading},
    {"texture", "float:getheading()", M::getheading},
    {"texture", ":turnleft(float)", M::turnleft},
    {"texture", ":turnright(float)", M::turnright},
    {"texture", ":goforward(float)", M::goforward},
    {"texture", ":gobackward(float)", M::gobackward},
    {"texture", "float:getturtlex()", M::getturtlex},
    {"texture", "float:getturtley()", M::getturtley},
    {"texture", ":copy(texture)", M::copy},
    {"texture", ":stamp(texture,int,int)", M::stamp},
    {"texture", ":drawtext(charset,int,int,string)", M::drawtext},
    {"texture", ":grayscale()", M::edit<canvas::grayscale>},
    {"texture", ":sepia()", M::edit<canvas::sepia>},
    {"texture", ":negative()", M::edit<canvas::negative>},
    {"texture", ":mirrorx()", M::edit<canvas::mirrorX>},
    {"texture", ":mirrory()", M::edit<canvas::mirrorY>},
    {"texture", ":flip180()", M::edit<canvas::flip180>},
    {"texture", ":scroll(int,int,boolean)", M::scrollAll},
    {"texture", ":scroll(int,int,int,int,int,int,boolean)", M::scrollRegion},
};

}  // namespace
}  // namespace vespra
