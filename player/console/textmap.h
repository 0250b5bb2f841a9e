// Class `textmap`: a grid of character cells drawn with a charset. Every cell holds a code, an ink
// and a highlight colour; printing wraps, tabs and scrolls; one line of keyboard input can be edited.
// The console's text mode and the text layer are text maps; the grid logic here runs without GL.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/object_store.h"
#include "core/types.h"
#include "graphics/texture.h"

namespace vespra {

struct Runtime;

// The player's key codes that line editing reads.
enum LineKey : int32_t {
  kKeyInsert = 2,
  kKeyDelete = 3,
  kKeyHome = 4,
  kKeyEnd = 5,
  kKeyBackspace = 8,
  kKeyEnter = 13,
  kKeyLeft = 14,
  kKeyRight = 15,
};

enum LineInputState : int32_t { kInputIdle = 0, kInputEditing = 1, kInputFinished = 2 };

struct TextmapState : NativeState {
  static constexpr int32_t kMinSide = 2, kMaxSide = 256;

  // A grid of columns x rows (each 2-256; the caller checked) with cells of the given size.
  TextmapState(int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);

  bool autoscroll = true;
  ObjectHandle charset = 0;  // a counted reference
  int32_t cellWidth, cellHeight;
  int32_t columns, rows, cellCount;
  uint32_t ink = 0xFFFFFFFFu;
  uint32_t highlight = 0;
  uint32_t cursorColour = 0xFF00FFFFu;
  TextureState highlights;  // one pixel per cell (not a script object); drawn scaled to the cells
  std::vector<uint8_t> chars;
  std::vector<uint32_t> inks;
  int32_t inputState = kInputIdle;
  int32_t cursorState = 1;  // 1 hidden (shown while a line is edited), 2 shown
  bool overwrite = true;
  int32_t cursorX = 0, cursorY = 0;
  bool numericInput = false;
  int32_t inputStart = 0, inputLength = 0, inputMax = 0;
  std::string inputText;

  // Printing: bytes 32-255 fill cells, 9 is a tab to the next multiple of 5, 13 a line end; the
  // other control codes are skipped.
  void print(std::string_view text);
  void lineFeed();
  void locate(int32_t x, int32_t y);  // clamped into the grid
  void cls();
  // centertext: the text centred on the cursor's row, then a line end.
  void centerText(std::string_view text);
  // Scrolls a region one cell `steps` times; false (nothing changed) for a bad direction, step count
  // or a region not inside the grid.
  bool scroll(int32_t direction, int32_t steps, int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool wrap);

  // The highlight colour of cell i.
  uint32_t& highlightOf(int32_t i) { return highlights.image.at(i % columns, i / columns); }
  // Row y's text, trailing blanks kept (for tests and the console's text capture).
  std::string rowText(int32_t y) const;

  // Line input: start (idle), keys while editing, and collecting the finished line.
  void startInput(bool numeric);
  void inputKey(int32_t key);
  // The console's input and inputnum: starts the line on the first call and answers false until the
  // line is finished; then answers true once with the line, going back to idle.
  bool stepInput(bool numeric, std::string* line);

 private:
  void putCell(int32_t i, uint8_t c);
  void redrawInput(int32_t fromPos, int32_t blanks);
};

// The state of a text map object (or of a script class derived from textmap); null otherwise.
TextmapState* textmapState(Runtime& rt, ObjectHandle textmap);

// Makes a text map object (parented to the program) with the charset (0: the system charset);
// 0 with the error raised (102 for a size outside 2-256, else the charset's or 101).
ObjectHandle makeTextmap(Runtime& rt, ObjectHandle charset, int32_t columns, int32_t rows);

// Draws the text map at the current origin (its centre), as its render method does.
void renderTextmap(Runtime& rt, ObjectHandle textmap);

}  // namespace vespra
