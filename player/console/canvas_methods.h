// The script methods of the drawing canvas as native handlers. They are templates on how a call finds
// its canvas, so every class that offers the canvas binds the same handlers: a texture draws on itself,
// the console in bitmap mode on its canvas texture, a bitmap layer on its texture. A resolver answers
// null when there is nothing to draw on (the call then does nothing), having raised an error itself
// when that is an error.
//
//   {"%console", ":plot(int,int)", CanvasMethods<consoleCanvas>::plot},
#pragma once
#include <array>

#include "console/canvas.h"
#include "core/native.h"
#include "core/pending_error.h"

namespace vespra {

using CanvasResolver = TextureState* (*)(NativeCall& call);

// The texture of the receiver itself (400 when the receiver has no texture state).
TextureState* selfCanvas(NativeCall& call);

// Each handler asks the resolver first and does nothing more when it gets null. Each handler
// returns 0. Results go back through returnInt or returnFloat, and rejected arguments go back
// through raise. Argument 1 is the first script argument, so the highest index a handler reads
// equals its signature's argument count.
template <CanvasResolver Canvas>
struct CanvasMethods {
  // ---- state ----
  static int32_t ink(NativeCall& c) {
    // The script int is reinterpreted bit for bit as the 32-bit ink, so a negative script value
    // gives a colour with the top bit set. getink casts it back the same way.
    if (TextureState* t = Canvas(c)) t->ink = static_cast<uint32_t>(c.intArg(1));
    return 0;
  }
  static int32_t getink(NativeCall& c) {
    if (TextureState* t = Canvas(c)) c.returnInt(static_cast<int32_t>(t->ink));
    return 0;
  }
  static int32_t brush(NativeCall& c) {
    TextureState* t = Canvas(c);
    // The one-argument form uses the full mask 0xFFFFFFFF. When setBrush rejects an op outside
    // 0..12, the brush stays as it was and the script gets the illegal-quantity error.
    if (t && !canvas::setBrush(*t, c.intArg(1), 0xFFFFFFFFu)) c.raise(kErrIllegalQuantity);
    return 0;
  }
  static int32_t brushMasked(NativeCall& c) {
    TextureState* t = Canvas(c);
    // The mask also comes from a script int, read bit for bit.
    if (t && !canvas::setBrush(*t, c.intArg(1), static_cast<uint32_t>(c.intArg(2)))) c.raise(kErrIllegalQuantity);
    return 0;
  }
  static int32_t getbrushop(NativeCall& c) {
    if (TextureState* t = Canvas(c)) c.returnInt(t->brushOp);
    return 0;
  }
  static int32_t getbrushmask(NativeCall& c) {
    if (TextureState* t = Canvas(c)) c.returnInt(static_cast<int32_t>(t->brushMask));
    return 0;
  }
  static int32_t clip(NativeCall& c) {
    TextureState* t = Canvas(c);
    // setClip sorts the corners itself. It fails only when a corner lies outside the image, and
    // then the old clip stays.
    if (t && !canvas::setClip(*t, c.intArg(1), c.intArg(2), c.intArg(3), c.intArg(4))) c.raise(kErrIllegalQuantity);
    return 0;
  }
  static int32_t getcursorx(NativeCall& c) {
    if (TextureState* t = Canvas(c)) c.returnInt(t->cursorX);
    return 0;
  }
  static int32_t getcursory(NativeCall& c) {
    if (TextureState* t = Canvas(c)) c.returnInt(t->cursorY);
    return 0;
  }

  // ---- points and lines ----
  static int32_t plot(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::plot(*t, c.intArg(1), c.intArg(2));
    return 0;
  }
  static int32_t point(NativeCall& c) {
    // A point outside the clip reads as 0, which cannot be told apart from a black pixel inside
    // the clip.
    if (TextureState* t = Canvas(c)) c.returnInt(static_cast<int32_t>(canvas::point(*t, c.intArg(1), c.intArg(2))));
    return 0;
  }
  static int32_t drawto(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::drawTo(*t, c.intArg(1), c.intArg(2));
    return 0;
  }
  static int32_t line(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::line(*t, c.intArg(1), c.intArg(2), c.intArg(3), c.intArg(4));
    return 0;
  }
  static int32_t lineAngle(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::lineAngle(*t, c.floatArg(1), c.floatArg(2));
    return 0;
  }
  static int32_t hline(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::hline(*t, c.intArg(1), c.intArg(2), c.intArg(3));
    return 0;
  }
  static int32_t vline(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::vline(*t, c.intArg(1), c.intArg(2), c.intArg(3));
    return 0;
  }
  static int32_t beziercurve(NativeCall& c) {
    if (TextureState* t = Canvas(c)) {
      std::array<int32_t, 8> p{};
      // The eight script ints are copied in order into the array that canvas::bezier takes.
      for (int i = 0; i < 8; ++i) p[static_cast<size_t>(i)] = c.intArg(i + 1);
      canvas::bezier(*t, p);
    }
    return 0;
  }

  // ---- shapes ----
  static int32_t rect(NativeCall& c) {
    // The last script int is the fill flag, and any nonzero value means filled.
    if (TextureState* t = Canvas(c)) canvas::rect(*t, c.intArg(1), c.intArg(2), c.intArg(3), c.intArg(4), c.intArg(5) != 0);
    return 0;
  }
  static int32_t circle(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::circle(*t, c.intArg(1), c.intArg(2), c.intArg(3), c.intArg(4) != 0);
    return 0;
  }
  static int32_t ellipse(NativeCall& c) {
    if (TextureState* t = Canvas(c))
      canvas::ellipse(*t, c.intArg(1), c.intArg(2), c.intArg(3), c.intArg(4), c.intArg(5) != 0);
    return 0;
  }
  static int32_t triangle(NativeCall& c) {
    if (TextureState* t = Canvas(c)) {
      std::array<int32_t, 6> p{};
      for (int i = 0; i < 6; ++i) p[static_cast<size_t>(i)] = c.intArg(i + 1);
      // The six coordinates are gathered first, and the seventh argument is the fill flag.
      canvas::triangle(*t, p, c.intArg(7) != 0);
    }
    return 0;
  }
  static int32_t floodfill(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::floodFill(*t, c.intArg(1), c.intArg(2));
    return 0;
  }
  static int32_t fill(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::fill(*t, static_cast<uint32_t>(c.intArg(1)));
    return 0;
  }
  static int32_t cls(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::cls(*t);
    return 0;
  }

  // ---- turtle ----
  static int32_t penup(NativeCall& c) {
    // penDown is only a flag; setPosition and goForward read it to decide whether the move draws.
    if (TextureState* t = Canvas(c)) t->penDown = 0;
    return 0;
  }
  static int32_t pendown(NativeCall& c) {
    if (TextureState* t = Canvas(c)) t->penDown = 1;
    return 0;
  }
  static int32_t home(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::home(*t);
    return 0;
  }
  static int32_t setposition(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::setPosition(*t, c.floatArg(1), c.floatArg(2));
    return 0;
  }
  static int32_t setheading(NativeCall& c) {
    if (TextureState* t = Canvas(c)) t->heading = c.floatArg(1);
    return 0;
  }
  static int32_t getheading(NativeCall& c) {
    if (TextureState* t = Canvas(c)) c.returnFloat(t->heading);
    return 0;
  }
  static int32_t turnleft(NativeCall& c) {
    // turnleft subtracts and turnright adds, and no handler here normalises the heading. After
    // setheading(350) and turnright(20), getheading therefore answers 370.
    if (TextureState* t = Canvas(c)) t->heading -= c.floatArg(1);
    return 0;
  }
  static int32_t turnright(NativeCall& c) {
    if (TextureState* t = Canvas(c)) t->heading += c.floatArg(1);
    return 0;
  }
  static int32_t goforward(NativeCall& c) {
    if (TextureState* t = Canvas(c)) canvas::goForward(*t, c.floatArg(1));
    return 0;
  }
  static int32_t gobackward(NativeCall& c) {
    // Going backward is going forward by the negated distance.
    if (TextureState* t = Canvas(c)) canvas::goForward(*t, -c.floatArg(1));
    return 0;
  }
  static int32_t getturtlex(NativeCall& c) {
    if (TextureState* t = Canvas(c)) c.returnFloat(t->turtleX);
    return 0;
  }
  static int32_t getturtley(NativeCall& c) {
    if (TextureState* t = Canvas(c)) c.returnFloat(t->turtleY);
    return 0;
  }

  // ---- images ----
  static int32_t copy(NativeCall& c) {
    TextureState* t = Canvas(c);
    if (!t) return 0;
    // The argument is looked up as a texture. When it is null or has no texture state, copy does
    // nothing and raises nothing here, unlike drawtext.
    if (const TextureState* src = textureState(c.rt, c.objectArg(1))) canvas::copyFrom(*t, *src);
    return 0;
  }
  static int32_t stamp(NativeCall& c) {
    TextureState* t = Canvas(c);
    if (!t) return 0;
    if (const TextureState* src = textureState(c.rt, c.objectArg(1))) canvas::stamp(*t, *src, c.intArg(2), c.intArg(3));
    return 0;
  }
  static int32_t drawtext(NativeCall& c) {
    TextureState* t = Canvas(c);
    if (!t) return 0;
    const ObjectHandle charset = c.objectArg(1);
    canvas::GlyphCells cells;
    const canvas::CharsetCellsLookup lookup = canvas::charsetCellsLookup();
    // A null object, no registered lookup, or a lookup that refuses the object (not a charset, or
    // one without a usable cell texture) all raise the null-object error before any drawing.
    if (!charset || !lookup || !lookup(c.rt, charset, &cells)) {
      c.raise(kErrNullObject);
      return 0;
    }
    // The charset's cells are read fresh on each call, so mappings made since the last call take
    // effect at once.
    canvas::drawText(*t, cells, c.intArg(2), c.intArg(3), c.textArg(4));
    return 0;
  }

  // ---- whole-image edits ----
  template <void (*Edit)(TextureState&)>
  static int32_t edit(NativeCall& c) {
    // Edit is a function pointer given as a template argument, so each whole-image edit becomes
    // its own handler with no extra script argument.
    if (TextureState* t = Canvas(c)) Edit(*t);
    return 0;
  }
  static int32_t scrollAll(NativeCall& c) {
    TextureState* t = Canvas(c);
    // The whole image, from (0,0) to (maxX, maxY), is passed as the region. Only a bad direction
    // or steps <= 0 can make scroll fail, and either raises the illegal-quantity error.
    if (t && !canvas::scroll(*t, c.intArg(1), c.intArg(2), 0, 0, t->maxX(), t->maxY(), c.intArg(3) != 0))
      c.raise(kErrIllegalQuantity);
    return 0;
  }
  static int32_t scrollRegion(NativeCall& c) {
    TextureState* t = Canvas(c);
    // The region's corners come straight from the script; scroll itself orders them and limits
    // them to the image.
    if (t && !canvas::scroll(*t, c.intArg(1), c.intArg(2), c.intArg(3), c.intArg(4), c.intArg(5), c.intArg(6),
                             c.intArg(7) != 0)) {
      c.raise(kErrIllegalQuantity);
    }
    return 0;
  }
};

}  // namespace vespra
