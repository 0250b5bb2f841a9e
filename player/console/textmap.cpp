// Class `textmap`: the grid logic (printing, scrolling, line input), its methods, and drawing with the
// charset's glyph lists, one list call per run of equal ink.
#include "console/textmap.h"

#include <algorithm>
#include <cmath>

#include "console/charset.h"
#include "console/grid_scroll.h"
#include "core/builtin_classes.h"
#include "core/messages.h"
#include "core/native.h"
#include "core/number_text.h"
#include "core/pending_error.h"
#include "core/runtime.h"
#include "graphics/gl.h"
#include "graphics/primitives.h"
#include "graphics/screen.h"
#include "platform/clock.h"

namespace vespra {

// ---- the grid ----

TextmapState::TextmapState(int32_t cols, int32_t rowCount, int32_t cw, int32_t ch)
    : cellWidth(cw), cellHeight(ch), columns(cols), rows(rowCount), cellCount(cols * rowCount),
      chars(static_cast<size_t>(cols * rowCount), ' '), inks(static_cast<size_t>(cols * rowCount), 0xFFFFFFFFu) {
  // One pixel per cell holds that cell's highlight colour; render stretches this image over the
  // whole grid, so highlights scroll and clear as pixels.
  highlights.image = blankImage(cols, rowCount);
  std::fill(highlights.image.pixels.begin(), highlights.image.pixels.end(), 0u);
  highlights.resetClip();
  highlights.dirty = true;
}

void TextmapState::putCell(int32_t i, uint8_t c) {
  // Indices outside the grid are ignored. The cell takes the current ink and highlight along with
  // its code, and the highlight image is marked for upload.
  if (i < 0 || i >= cellCount) return;
  chars[static_cast<size_t>(i)] = c;
  inks[static_cast<size_t>(i)] = ink;
  highlightOf(i) = highlight;
  highlights.dirty = true;
}

void TextmapState::lineFeed() {
  cursorX = 0;
  // Past the last row the cursor stays there; without autoscroll, later text overwrites that row.
  if (++cursorY < rows) return;
  cursorY = rows - 1;
  if (!autoscroll) return;
  // Shifting by one row's worth of cells moves every row up one; the freed last row gets spaces
  // and an all-ones ink.
  std::move(chars.begin() + columns, chars.end(), chars.begin());
  std::move(inks.begin() + columns, inks.end(), inks.begin());
  std::fill(chars.end() - columns, chars.end(), ' ');
  std::fill(inks.end() - columns, inks.end(), 0xFFFFFFFFu);
  PixelImage& image = highlights.image;
  // The highlight image is scrolled up one step with fill 0, so it stays aligned with the
  // characters.
  scrollRect<uint32_t>([&image](int32_t x, int32_t y) -> uint32_t& { return image.at(x, y); }, 0, 0, columns - 1,
                       rows - 1, kScrollUp, 1, false, 0u);
  highlights.dirty = true;
}

void TextmapState::print(std::string_view text) {
  for (unsigned char c : text) {
    if (c == 9) {
      // Tabs stop at multiples of five: from column 7 the cursor goes to 10, from 0 to 5.
      cursorX += 5 - cursorX % 5;  // the skipped cells keep what they show
      if (cursorX >= columns) lineFeed();
    } else if (c == 13) {
      lineFeed();
    } else if (c >= 32) {
      putCell(cursorY * columns + cursorX, c);
      // Reaching the right edge wraps to the next line at once, before the next character.
      if (++cursorX >= columns) lineFeed();
    }
  }
}

void TextmapState::locate(int32_t x, int32_t y) {
  cursorX = std::clamp(x, 0, columns - 1);
  cursorY = std::clamp(y, 0, rows - 1);
}

void TextmapState::cls() {
  cursorX = cursorY = 0;
  std::fill(chars.begin(), chars.end(), ' ');
  std::fill(inks.begin(), inks.end(), 0xFFFFFFFFu);
  std::fill(highlights.image.pixels.begin(), highlights.image.pixels.end(), 0u);
  highlights.dirty = true;
}

void TextmapState::centerText(std::string_view text) {
  // Computed in 64 bits so long text cannot overflow; text wider than the grid gives a negative
  // column, which locate clamps to 0. With 40 columns and 10 characters the text starts at 15.
  const int64_t column = (int64_t{columns} - static_cast<int64_t>(text.size())) / 2;
  locate(static_cast<int32_t>(std::max<int64_t>(column, INT32_MIN)), cursorY);
  print(text);
  lineFeed();
}

bool TextmapState::scroll(int32_t direction, int32_t steps, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          bool wrap) {
  // A bad direction, a step count below 1, or a region that is inverted or reaches outside the
  // grid is refused with false and changes nothing.
  if (direction < kScrollUp || direction > kScrollRight || steps <= 0) return false;
  if (x1 < 0 || x1 > x2 || x2 >= columns || y1 < 0 || y1 > y2 || y2 >= rows) return false;
  const int32_t cols = columns;
  // Characters, inks and highlights are scrolled with the same region, direction, steps and wrap
  // flag so they stay paired; the fills given are a space, 0 and 0.
  scrollRect<uint8_t>([this, cols](int32_t x, int32_t y) -> uint8_t& { return chars[static_cast<size_t>(y * cols + x)]; },
                      x1, y1, x2, y2, direction, steps, wrap, uint8_t{' '});
  scrollRect<uint32_t>([this, cols](int32_t x, int32_t y) -> uint32_t& { return inks[static_cast<size_t>(y * cols + x)]; },
                       x1, y1, x2, y2, direction, steps, wrap, 0u);
  PixelImage& image = highlights.image;
  scrollRect<uint32_t>([&image](int32_t x, int32_t y) -> uint32_t& { return image.at(x, y); }, x1, y1, x2, y2,
                       direction, steps, wrap, 0u);
  highlights.dirty = true;
  return true;
}

std::string TextmapState::rowText(int32_t y) const {
  // Rows outside the grid give an empty string; the row's bytes are returned raw, codes 0
  // included.
  if (y < 0 || y >= rows) return {};
  const auto start = chars.begin() + y * columns;
  return std::string(start, start + columns);
}

void TextmapState::startInput(bool numeric) {
  inputState = kInputEditing;
  numericInput = numeric;
  inputStart = cursorX;
  inputLength = 0;
  inputText.clear();
  // The line may fill the row from the cursor except the last cell: starting at column 10 of 40,
  // it holds 29 characters.
  inputMax = columns - cursorX - 1;
}

// Prints the line from position fromPos to its end at its place, then `blanks` blank cells after it;
// the cursor is left where it was.
void TextmapState::redrawInput(int32_t fromPos, int32_t blanks) {
  const int32_t row = cursorY * columns;
  for (int32_t p = fromPos; p < static_cast<int32_t>(inputText.size()); ++p)
    if (inputStart + p < columns) putCell(row + inputStart + p, static_cast<uint8_t>(inputText[static_cast<size_t>(p)]));
  // The blanks clear cells left behind when the line got shorter.
  for (int32_t k = 0; k < blanks; ++k) {
    const int32_t x = inputStart + static_cast<int32_t>(inputText.size()) + k;
    if (x < columns) putCell(row + x, ' ');
  }
}

void TextmapState::inputKey(int32_t key) {
  if (inputState != kInputEditing) return;
  const int32_t len = static_cast<int32_t>(inputText.size());
  // The script may have moved the cursor meanwhile: positions outside the line count as its ends.
  const int32_t pos = std::clamp(cursorX - inputStart, 0, len);
  switch (key) {
    case kKeyInsert:
      // Overwrite also makes render draw the cursor as a full block instead of a lower half.
      overwrite = !overwrite;
      break;
    case kKeyDelete:
      // Only a character under the cursor can be deleted; at the end of the line there is none.
      if (pos < len) {
        inputText.erase(static_cast<size_t>(pos), 1);
        redrawInput(pos, 1);
      }
      break;
    case kKeyHome:
      cursorX = inputStart;
      break;
    case kKeyEnd:
      // End stops at the last column when the line reaches the edge.
      if (cursorX < columns) cursorX = std::min(inputStart + len, columns - 1);
      break;
    case kKeyBackspace:
      // With abc and the cursor after c, this removes c, moves the cursor back one and blanks the
      // cell c was in.
      if (len > 0 && pos > 0) {
        inputText.erase(static_cast<size_t>(pos - 1), 1);
        cursorX = inputStart + pos - 1;
        redrawInput(pos - 1, 1);
      }
      break;
    case kKeyEnter:
      lineFeed();
      // stepInput hands the text over on its next call.
      inputState = kInputFinished;
      break;
    case kKeyLeft:
      if (pos > 0) cursorX = inputStart + pos - 1;
      break;
    case kKeyRight:
      if (pos < len) cursorX = inputStart + pos + 1;
      break;
    default: {
      if (key < 32 || key > 255) break;
      const char c = static_cast<char>(key);
      // Numeric input takes digits, a minus only while the line is empty, and a single dot.
      if (numericInput && !(c >= '0' && c <= '9') && !(c == '-' && len == 0) &&
          !(c == '.' && inputText.find('.') == std::string::npos))
        break;
      // Overwrite replaces the character under the cursor; at the end of the line it inserts as
      // insert mode does, and insertion stops at inputMax.
      if (overwrite && pos < len) {
        inputText[static_cast<size_t>(pos)] = c;
      } else if (len < inputMax) {
        inputText.insert(static_cast<size_t>(pos), 1, c);
      } else {
        break;
      }
      // Redrawing from pos shows the characters shifted right by an insertion.
      redrawInput(pos, 0);
      cursorX = inputStart + pos + 1;
      break;
    }
  }
  // inputLength mirrors the text after every key, ignored ones included.
  inputLength = static_cast<int32_t>(inputText.size());
}

bool TextmapState::stepInput(bool numeric, std::string* line) {
  // Polled each step: the first call starts editing and returns false, calls while editing return
  // false, and the call after Enter returns the line and goes back to idle so the next call starts
  // new input. numeric counts only on the first call.
  if (inputState == kInputIdle) {
    startInput(numeric);
    return false;
  }
  if (inputState == kInputEditing) return false;
  inputState = kInputIdle;
  *line = inputText;
  return true;
}

TextmapState* textmapState(Runtime& rt, ObjectHandle textmap) { return rt.objects->nativeAs<TextmapState>(textmap); }

// ---- drawing ----

void renderTextmap(Runtime& rt, ObjectHandle textmap) {
  TextmapState* s = textmapState(rt, textmap);
  if (!s || !screenOpen()) return;
  // The grid is centred on the origin: 40 columns of 8 pixels give hw 160 and cells spanning -160
  // to 159.
  const int32_t hw = s->cellWidth * s->columns / 2;
  const int32_t top = -(s->cellHeight * s->rows / 2);
  // The highlight image is uploaded only when it is marked dirty.
  if (s->highlights.dirty) uploadTexture(s->highlights);
  sendColour(0xFFFFFFFFu);
  drawTextureRect(s->highlights, -hw, top, -hw + s->cellWidth * s->columns - 1, top + s->cellHeight * s->rows - 1);

  CharsetState* cs = s->charset ? charsetState(rt, s->charset) : nullptr;
  if (cs && prepareGlyphs(rt, *cs)) {
    // The cell size comes from the charset at construction, but setcharset can swap in one of
    // another height; dy centres its glyphs vertically in the cell and is floored when they are
    // taller.
    const int32_t dy = static_cast<int32_t>(std::floor((s->cellHeight - cs->drawHeight) / 2.0));
    glEnable(GL_TEXTURE_2D);
    // Modulate lets the ink colour sent for each run tint the glyph texture.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (int32_t r = 0; r < s->rows; ++r) {
      const uint8_t* row = s->chars.data() + static_cast<size_t>(r) * s->columns;
      const uint32_t* inks = s->inks.data() + static_cast<size_t>(r) * s->columns;
      // Up to the last non-blank cell, or the first code 0 when that comes earlier.
      int32_t end = 0;
      for (int32_t x = 0; x < s->columns && row[x] != 0; ++x)
        if (row[x] != ' ') end = x + 1;
      // Runs of equal ink; an unmapped code draws nothing, and the run after it starts at its own
      // cell, so the cells stay in their columns.
      for (int32_t a = 0; a < end;) {
        if (!cs->isMapped(row[a])) {
          ++a;
          continue;
        }
        int32_t b = a + 1;
        while (b < end && inks[b] == inks[a] && cs->isMapped(row[b])) ++b;
        glPushMatrix();
        // Each run is translated to its first cell's column and its row, then drawn from there.
        glTranslatef(static_cast<float>(-hw + a * s->cellWidth), static_cast<float>(top + dy + r * s->cellHeight), 0);
        sendColour(inks[a]);
        drawGlyphs(*cs, row + a, static_cast<size_t>(b - a));
        glPopMatrix();
        a = b;
      }
    }
    glDisable(GL_TEXTURE_2D);
  }

  // cursorState 2 shows the cursor always and 1 only while a line is being input, so hidecursor
  // still leaves it visible during input.
  const bool wanted = s->cursorState == 2 || (s->cursorState == 1 && s->inputState == kInputEditing);
  // The cursor blinks, shown in the second half of every second, only while the application is
  // active and the colour's top byte is nonzero.
  if (wanted && rt.applicationActive && platform::millisecondClock() % 1000 >= 500 && (s->cursorColour >> 24) != 0) {
    const int32_t x = s->cursorX * s->cellWidth - hw;
    const int32_t y = top + s->cursorY * s->cellHeight;
    sendColour(s->cursorColour);
    drawFilledRect2d(x, s->overwrite ? y : y + s->cellHeight / 2, x + s->cellWidth - 1, y + s->cellHeight - 1);
  }
}

namespace {

// ---- construction ----

// Sets up the text map part of a record; 0 or the error code.
int32_t setUp(Runtime& rt, ObjectHandle self, ObjectHandle charset, int32_t columns, int32_t rows) {
  // Both sides must lie within the class limits, or the result is illegal quantity.
  if (columns < TextmapState::kMinSide || columns > TextmapState::kMaxSide || rows < TextmapState::kMinSide ||
      rows > TextmapState::kMaxSide)
    return kErrIllegalQuantity;
  if (!charset) {
    charset = systemCharset(rt);
    // A missing system charset reports the runtime's pending error code if it has one, else
    // kErrDenied.
    if (!charset) return rt.error ? rt.error.code : kErrDenied;
  }
  CharsetState* cs = charsetState(rt, charset);
  if (!cs) return kErrBadHandle;
  ObjectRecord* r = rt.objects->find(self);
  if (!r) return kErrBadHandle;
  // A record holding native state of another kind is refused; one already holding a text map gets
  // a new one.
  if (r->native && !dynamic_cast<TextmapState*>(r->native.get())) return kErrDenied;
  auto s = std::make_unique<TextmapState>(columns, rows, cs->drawWidth, cs->drawHeight);
  // The new charset gains a reference before the old one loses its own, so setting up again with
  // the same charset never drops its count to zero.
  rt.objects->addRef(charset);
  s->charset = charset;
  const ObjectHandle old = r->native ? static_cast<TextmapState*>(r->native.get())->charset : 0;
  r->native = std::move(s);
  if (old) rt.objects->release(old);
  return 0;
}

int32_t failConstruction(NativeCall& c, int32_t code) {
  // The raised code stays for the script; the half-made object is released and the constructor
  // yields 0.
  c.raise(code);
  c.rt.objects->release(c.self);
  c.returnInt(0);
  return 0;
}

int32_t construct(NativeCall& c) {
  // Passing 0 as the charset makes setUp use the system charset.
  if (const int32_t err = setUp(c.rt, c.self, 0, c.intArg(1), c.intArg(2))) return failConstruction(c, err);
  return 0;
}

int32_t constructWithCharset(NativeCall& c) {
  if (const int32_t err = setUp(c.rt, c.self, c.objectArg(1), c.intArg(2), c.intArg(3))) return failConstruction(c, err);
  return 0;
}

TextmapState* stateOf(NativeCall& c) {
  TextmapState* s = textmapState(c.rt, c.self);
  // Raising bad handle here lets each binding simply do nothing when it gets null.
  if (!s) c.raise(kErrBadHandle);
  return s;
}

// ---- printing ----

std::string floatText(double v) { return numberToText(v, kFloatDigits); }

template <bool LineEnd>
int32_t printString(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) {
    s->print(c.textArg(1));
    // The println bindings are this template with LineEnd true, adding a line feed after the text.
    if (LineEnd) s->lineFeed();
  }
  return 0;
}
template <bool LineEnd>
int32_t printInt(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) {
    s->print(intToText(c.intArg(1)));
    if (LineEnd) s->lineFeed();
  }
  return 0;
}
template <bool LineEnd>
int32_t printFloat(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) {
    s->print(floatText(c.floatArg(1)));
    if (LineEnd) s->lineFeed();
  }
  return 0;
}

int32_t printatString(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) {
    s->locate(c.intArg(1), c.intArg(2));
    s->print(c.textArg(3));
  }
  return 0;
}
int32_t printatInt(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) {
    s->locate(c.intArg(1), c.intArg(2));
    s->print(intToText(c.intArg(3)));
  }
  return 0;
}
int32_t printatFloat(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) {
    s->locate(c.intArg(1), c.intArg(2));
    s->print(floatText(c.floatArg(3)));
  }
  return 0;
}

int32_t printchar(NativeCall& c) {
  TextmapState* s = stateOf(c);
  if (!s) return 0;
  const int32_t code = c.intArg(1);
  // Codes outside 0-255 raise illegal quantity; control codes act as in print, so 13 gives a new
  // line and 9 a tab.
  if (code < 0 || code > 255) return c.raise(kErrIllegalQuantity), 0;
  const char ch = static_cast<char>(code);
  s->print(std::string_view(&ch, 1));
  return 0;
}

int32_t linefeed(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) s->lineFeed();
  return 0;
}

int32_t centerString(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) s->centerText(std::string(c.textArg(1)));
  return 0;
}
int32_t centerInt(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) s->centerText(intToText(c.intArg(1)));
  return 0;
}
int32_t centerFloat(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) s->centerText(floatText(c.floatArg(1)));
  return 0;
}

int32_t locate(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) s->locate(c.intArg(1), c.intArg(2));
  return 0;
}

int32_t cls(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) s->cls();
  return 0;
}

int32_t autoscroll(NativeCall& c) {
  // Only the lowest bit counts, so 2 turns autoscroll off.
  if (TextmapState* s = stateOf(c)) s->autoscroll = (c.intArg(1) & 1) != 0;
  return 0;
}

// ---- fields ----

template <typename Field, Field TextmapState::*F>
int32_t setField(NativeCall& c) {
  // The int is cast to the field's type, so a negative colour keeps its bit pattern as an unsigned
  // value, and getField casts it back.
  if (TextmapState* s = stateOf(c)) s->*F = static_cast<Field>(c.intArg(1));
  return 0;
}
template <typename Field, Field TextmapState::*F>
int32_t getField(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) c.returnInt(static_cast<int32_t>(s->*F));
  return 0;
}

int32_t showcursor(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) s->cursorState = 2;
  return 0;
}
int32_t hidecursor(NativeCall& c) {
  // 1 still shows the cursor while a line is input; see renderTextmap.
  if (TextmapState* s = stateOf(c)) s->cursorState = 1;
  return 0;
}
int32_t iscursorvisible(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) c.returnBool(s->cursorState == 2);
  return 0;
}

int32_t peek(NativeCall& c) {
  TextmapState* s = stateOf(c);
  if (!s) return 0;
  const int32_t i = c.intArg(1);
  // Cells are indexed row by row: row times columns plus column.
  if (i < 0 || i >= s->cellCount) return c.raise(kErrIllegalQuantity), 0;
  c.returnInt(s->chars[static_cast<size_t>(i)]);
  return 0;
}

int32_t poke(NativeCall& c) {
  TextmapState* s = stateOf(c);
  if (!s) return 0;
  const int32_t i = c.intArg(1);
  if (i < 0 || i >= s->cellCount) return c.raise(kErrIllegalQuantity), 0;
  // Only the low 8 bits are stored, so 321 becomes 65; the cell's ink and highlight are left as
  // they were.
  s->chars[static_cast<size_t>(i)] = static_cast<uint8_t>(c.intArg(2) & 0xFF);
  return 0;
}

int32_t scrollWhole(NativeCall& c) {
  TextmapState* s = stateOf(c);
  // The whole grid is the region, so only a bad direction or step count can be refused.
  if (s && !s->scroll(c.intArg(1), c.intArg(2), 0, 0, s->columns - 1, s->rows - 1, c.intArg(3) != 0))
    c.raise(kErrIllegalQuantity);
  return 0;
}

// The region must lie inside the grid: one outside it is refused with 102 rather than clamped, so a
// script's mistake shows instead of scrolling some other part of the screen.
int32_t scrollRegion(NativeCall& c) {
  TextmapState* s = stateOf(c);
  if (s && !s->scroll(c.intArg(1), c.intArg(2), c.intArg(3), c.intArg(4), c.intArg(5), c.intArg(6), c.intArg(7) != 0))
    c.raise(kErrIllegalQuantity);
  return 0;
}

int32_t getcharset(NativeCall& c) {
  TextmapState* s = stateOf(c);
  if (!s) return 0;
  // A charset handle that is no longer valid gives 0; a valid one is returned with a new reference
  // added.
  const ObjectHandle h = c.rt.objects->valid(s->charset) ? s->charset : 0;
  if (h) c.rt.objects->addRef(h);
  c.returnInt(static_cast<int32_t>(h));
  return 0;
}

int32_t setcharset(NativeCall& c) {
  TextmapState* s = stateOf(c);
  if (!s) return 0;
  ObjectHandle h = c.objectArg(1);
  // An argument of 0 means the system charset; if that cannot be had, the call ends with the error
  // that lookup left.
  if (!h && !(h = systemCharset(c.rt))) return 0;  // the system charset's error stands
  if (!charsetState(c.rt, h)) return c.raise(kErrBadHandle), 0;
  // Setting the current charset again changes no reference counts. The cell size is kept either
  // way, so render centres glyphs of another height.
  if (h == s->charset) return 0;
  c.rt.objects->addRef(h);
  const ObjectHandle old = s->charset;
  s->charset = h;
  if (old) c.rt.objects->release(old);
  return 0;
}

int32_t getwidth(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) c.returnInt(s->columns);
  return 0;
}
int32_t getheight(NativeCall& c) {
  if (TextmapState* s = stateOf(c)) c.returnInt(s->rows);
  return 0;
}

int32_t render(NativeCall& c) {
  renderTextmap(c.rt, c.self);
  return 0;
}

// Keys edit the line while one is being input; a click makes the text map the focus. The message
// always goes on to the parents (the console queues the keys too).
int32_t behavior(NativeCall& c) {
  // The result is set to 0 first so every return below leaves it.
  c.returnInt(0);
  TextmapState* s = textmapState(c.rt, c.self);
  MessageFields f;
  if (!s || !readMessage(c.rt, c.objectArg(1), &f)) return 0;
  if (f.id == kEventKeyDown && s->inputState == kInputEditing)
    s->inputKey(static_cast<int32_t>(textToNumber(c.rt.strings.get(f.body))));
  else if (f.id == kEventClick)
    c.rt.focusObject = c.self;
  return 0;
}

// The grid, its colours and the input line go with the native state; later calls find none (400).
int32_t freeTextmap(NativeCall& c) {
  ObjectRecord* r = c.rt.objects->find(c.self);
  TextmapState* s = textmapState(c.rt, c.self);
  if (!r || !s) return 0;
  // The charset handle is read before the state holding it is destroyed, then released.
  const ObjectHandle cs = s->charset;
  r->native.reset();
  if (cs) c.rt.objects->release(cs);
  return 0;
}

const NativeBindings kBindings{
    {"textmap", ":constructor(int,int)", construct},
    {"textmap", ":constructor(charset,int,int)", constructWithCharset},
    {"textmap", ":print(string)", printString<false>},
    {"textmap", ":print(int)", printInt<false>},
    {"textmap", ":print(float)", printFloat<false>},
    {"textmap", ":println(string)", printString<true>},
    {"textmap", ":println(int)", printInt<true>},
    {"textmap", ":println(float)", printFloat<true>},
    {"textmap", ":printat(int,int,string)", printatString},
    {"textmap", ":printat(int,int,int)", printatInt},
    {"textmap", ":printat(int,int,float)", printatFloat},
    {"textmap", ":printchar(int)", printchar},
    {"textmap", ":linefeed()", linefeed},
    {"textmap", ":centertext(string)", centerString},
    {"textmap", ":centertext(int)", centerInt},
    {"textmap", ":centertext(float)", centerFloat},
    {"textmap", ":locate(int,int)", locate},
    {"textmap", "int:getcursorx()", getField<int32_t, &TextmapState::cursorX>},
    {"textmap", "int:getcursory()", getField<int32_t, &TextmapState::cursorY>},
    {"textmap", ":cls()", cls},
    {"textmap", ":autoscroll(boolean)", autoscroll},
    {"textmap", ":ink(int)", setField<uint32_t, &TextmapState::ink>},
    {"textmap", "int:getink()", getField<uint32_t, &TextmapState::ink>},
    {"textmap", ":highlight(int)", setField<uint32_t, &TextmapState::highlight>},
    {"textmap", "int:gethighlight()", getField<uint32_t, &TextmapState::highlight>},
    {"textmap", ":setcursorcolor(int)", setField<uint32_t, &TextmapState::cursorColour>},
    {"textmap", "int:getcursorcolor()", getField<uint32_t, &TextmapState::cursorColour>},
    {"textmap", ":showcursor()", showcursor},
    {"textmap", ":hidecursor()", hidecursor},
    {"textmap", "boolean:iscursorvisible()", iscursorvisible},
    {"textmap", "int:peek(int)", peek},
    {"textmap", ":poke(int,int)", poke},
    {"textmap", ":scroll(int,int,boolean)", scrollWhole},
    {"textmap", ":scroll(int,int,int,int,int,int,boolean)", scrollRegion},
    {"textmap", "charset:getcharset()", getcharset},
    {"textmap", ":setcharset(charset)", setcharset},
    {"textmap", "int:getwidth()", getwidth},
    {"textmap", "int:getheight()", getheight},
    {"textmap", ":render()", render},
    {"textmap", ":behavior()", behavior},
    {"textmap", ":free()", freeTextmap},
};

}  // namespace

ObjectHandle makeTextmap(Runtime& rt, ObjectHandle charset, int32_t columns, int32_t rows) {
  const ObjectHandle h = rt.objects->create(kClassTextmap);
  // Failing to create the object raises out of memory.
  if (!h) {
    rt.error.raise(kErrOutOfMemory);
    return 0;
  }
  // The new object gets the program as its parent when rt.program is set.
  if (rt.program) rt.objects->setParent(h, rt.program);
  // On failure the error is raised on the runtime, the new object is released and 0 is returned.
  if (const int32_t err = setUp(rt, h, charset, columns, rows)) {
    rt.error.raise(err);
    rt.objects->release(h);
    return 0;
  }
  return h;
}

}  // namespace vespra
