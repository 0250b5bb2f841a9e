// What the editor core needs from the window that hosts it. The core never
// touches a toolkit: a Qt widget implements this for the studio, a recording
// fake implements it for the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vespra::editor {

enum class ScrollBar { Horizontal, Vertical };
// Gutter: an arrow pointing up and to the right.
enum class TextCursor { Arrow, IBeam, Gutter };
enum class SystemColour { Window, WindowText, ButtonFace, ScrollBar, ButtonHighlight };
enum class LockKey { CapsLock, NumLock, ScrollLock };
enum class HeldKey { Shift, Control };

// Pixel metrics of a font as the toolkit reports them (before the core's
// lower limits are applied).
struct FontMetrics {
  int averageCharWidth = 0;
  int charHeight = 0;
};

// Colours are 0x00BBGGRR, the byte order of the control's colour messages.
using Colour = uint32_t;

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  // Identity, used in notifications.
  virtual intptr_t window() const = 0;
  virtual int controlId() const = 0;

  // Painting: mark the whole control dirty; paint it before returning when
  // updateNow is set.
  virtual void invalidate(bool updateNow) = 0;
  virtual void setScrollBar(ScrollBar bar, int min, int max, int page, int pos) = 0;

  virtual void createCaret(int width, int height) = 0;
  virtual void showCaret() = 0;
  virtual void hideCaret() = 0;
  virtual void destroyCaret() = 0;
  virtual void placeCaret(int x, int y) = 0;
  virtual void takeFocus() = 0;
  virtual void setTextCursor(TextCursor cursor) = 0;

  virtual void setTimer(int id, int milliseconds) = 0;
  virtual void killTimer(int id) = 0;

  // False when the clipboard cannot be opened.
  virtual bool setClipboardText(std::string_view bytes) = 0;
  // The clipboard's text up to its terminator; nothing when it cannot be opened.
  virtual std::optional<std::string> clipboardText() = 0;

  virtual void beep() = 0;

  // A message to the parent window (1624, WM_COMMAND); returns its answer.
  virtual intptr_t sendParent(uint32_t msg, intptr_t wParam, intptr_t lParam) = 0;
  // WM_NOTIFY with the common-control header (window, id, code); returns its answer.
  virtual intptr_t notifyParent(int code) = 0;
  // Anything the control does not handle itself.
  virtual intptr_t defaultMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) = 0;

  virtual bool isKeyHeld(HeldKey key) const = 0;
  virtual bool isLockOn(LockKey key) const = 0;
  virtual int scrollBarWidth() const = 0;
  virtual Colour systemColour(SystemColour which) const = 0;

  // Creates the normal, bold and italic fonts of one face; returns the
  // normal font's handle (0 when none could be made).
  virtual intptr_t createFonts(std::string_view face, int points) = 0;
  // Metrics of a font handle; nothing for the stock fonts and 0, which the
  // control ignores.
  virtual std::optional<FontMetrics> fontMetrics(intptr_t font) const = 0;

  // The tip shown while the vertical thumb is dragged.
  virtual void showLineTip(std::string_view text, int x, int y) = 0;
  virtual void destroyLineTip() = 0;
};

}  // namespace vespra::editor
