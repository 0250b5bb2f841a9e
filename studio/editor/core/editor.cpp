// Creation and the message switch. The handlers live in editor_*.cpp by
// concern: text and file, selection, view, editing, bookmarks.
#include "editor.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "keyword_tables.h"

namespace vespra::editor {

namespace {
// Beyond this a single tab would outgrow any sensible line.
constexpr intptr_t kMaxTabWidth = 1024;
// Text-carrying message arguments hold the address of the bytes. Nothing here tests that address
// for 0; only EDM_ISKEYWORD does so before using it.
const char* asText(intptr_t p) { return reinterpret_cast<const char*>(p); }
// Unsigned halves for sizes and scroll codes: WM_SIZE with l = 0x00C80140 gives width 320 (low
// word) and height 200 (high word).
int lowWord(intptr_t v) { return static_cast<int>(v & 0xFFFF); }
int highWord(intptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }
// Mouse coordinates are signed 16-bit halves of lParam.
int pointX(intptr_t l) { return static_cast<int16_t>(l & 0xFFFF); }
// For example, l = 0xFFF60005 gives x = 5 and y = -10, a point above the client area. The unsigned
// highWord would read the same half as 65526.
int pointY(intptr_t l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }
// Message arguments are pointer-sized: columns are clipped from their full
// width, never cut to 32 bits first (2^32 + 1 is not column 1).
int32_t columnArg(intptr_t v) { return static_cast<int32_t>(std::clamp<intptr_t>(v, INT32_MIN, INT32_MAX)); }
// 1-based line numbers where 0 and 1 both mean the first line.
int64_t lineArgFromOneBased(intptr_t v) { return v <= 1 ? 0 : static_cast<int64_t>(v) - 1; }
}  // namespace

// Only the allocation failure is caught. The constructor stays public, and building an Editor
// directly sends no EN_ERRSPACE.
std::unique_ptr<Editor> Editor::create(EditorHost& host, uint32_t maxTextLength) {
  try {
    return std::make_unique<Editor>(host, maxTextLength);
  } catch (const std::bad_alloc&) {
    // The id is cut to 16 bits so it cannot run into the high word that carries the notification
    // code. The window handle goes in lParam, as in the WM_COMMAND notifications of the standard
    // controls.
    host.sendParent(WM_COMMAND, (host.controlId() & 0xFFFF) | (EN_ERRSPACE << 16), host.window());
    return nullptr;
  }
}

// store_ is bound to the document's store. It is declared after doc_, so doc_ exists by the time
// store_ takes the reference. Moving store_ above doc_ would bind it to a store not yet
// constructed.
Editor::Editor(EditorHost& host, uint32_t maxTextLength)
    : host_(host), doc_(maxTextLength), store_(doc_.store()) {
  // These four colours are read from the system only here. A later WM_SYSCOLORCHANGE updates just
  // the two that readSystemColours reads, so colours set through the EDM colour messages survive
  // it.
  s_.backgroundColour = host_.systemColour(SystemColour::Window);
  s_.textBackgroundColour = host_.systemColour(SystemColour::Window);
  s_.textColour = host_.systemColour(SystemColour::WindowText);
  s_.gridColour = host_.systemColour(SystemColour::ButtonFace);
  readSystemColours();
  // Scroll Lock is sampled once here. After that, only the VK_SCROLL key handler keeps it current.
  s_.scrollLock = host_.isLockOn(LockKey::ScrollLock);
  host_.setTextCursor(TextCursor::IBeam);
}

// Used both at construction and on WM_SYSCOLORCHANGE, so these two colours always follow the
// system.
void Editor::readSystemColours() {
  s_.scrollBarColour = host_.systemColour(SystemColour::ScrollBar);
  s_.highlightColour = host_.systemColour(SystemColour::ButtonHighlight);
}

// The context carries the scroll column of the previous paint, so the planner can compare it with
// the current one. notePainted then records this paint's values for the next call. plan_ is a
// member that is refilled each time, so the returned reference changes under any caller that keeps
// it.
const PaintPlan& Editor::paint(int32_t width, int32_t height, bool haveBackBuffer) {
  const PaintContext context{.width = width,
                             .height = height,
                             .haveBackBuffer = haveBackBuffer,
                             .lastPaintedHScroll = s_.paintedHScroll,
                             .scrollBarColour = s_.scrollBarColour,
                             .highlightColour = s_.highlightColour};
  planPaint(s_, store_, context, plan_);
  notePainted();
  return plan_;
}

// This is the same notification that create sends when construction fails.
void Editor::notifyOutOfMemory() {
  host_.sendParent(WM_COMMAND, (host_.controlId() & 0xFFFF) | (EN_ERRSPACE << 16), host_.window());
}

// A failed font creation returns 0 and leaves normalFont as it was, but WM_SETFONT is still sent
// with that 0. The host's fontMetrics gives nothing for 0, which onSetFont receives.
intptr_t Editor::setFont(std::string_view face, int points) {
  const intptr_t font = host_.createFonts(face, points);
  if (font != 0) s_.normalFont = font;
  send(WM_SETFONT, font, 0);
  return font;
}

// The selection ends may lie in either order, for example when the user drags upwards. They are
// turned into offsets and swapped so that bytes() always gets a forward range.
std::string Editor::getText(bool selectionOnly) const {
  if (!selectionOnly) return std::string(store_.text());
  uint32_t a = store_.offsetOf(s_.selStart), b = store_.offsetOf(s_.selEnd);
  if (a > b) std::swap(a, b);
  return std::string(store_.bytes(a, b));
}

// Every message enters here, and the return value is the message's answer. Some cases call send
// again, for example the mouse wheel, so that they reach the same handlers as the original
// messages.
intptr_t Editor::send(uint32_t msg, intptr_t w, intptr_t l) {
  // w carries the colour as 0x00BBGGRR. A nonzero l repaints without taking the focus. The answer
  // is always 0.
  const auto setColour = [&](Colour& field) {
    field = static_cast<Colour>(w);
    if (l != 0) refresh(false);
    return 0;
  };
  switch (msg) {
    // Standard window messages.
    case WM_SIZE: onSize(w, lowWord(l), highWord(l)); return 0;
    case WM_SETFONT: onSetFont(w); return 0;
    case WM_GETFONT: return s_.normalFont;
    case WM_SETFOCUS: onSetFocus(); return 0;
    case WM_KILLFOCUS: onKillFocus(); return 0;
    // A nonzero answer tells the system that the background is already erased, so it is not filled
    // separately before the paint.
    case WM_ERASEBKGND: return 1;
    case WM_SYSCOLORCHANGE: readSystemColours(); return 0;
    // A nonzero l comes with a message from the dialog manager. Asking for all keys keeps Tab,
    // Enter and Escape in the control instead of letting the dialog move the focus or close.
    case WM_GETDLGCODE: return l != 0 ? DLGC_WANTALLKEYS : 0;
    // This is sent on every key release, whatever the key, and the parent's answer is passed back.
    case WM_KEYUP: return host_.notifyParent(NM_RETURN);
    case WM_KEYDOWN: onKeyDown(w); return 0;
    case WM_CHAR: onChar(w); return 0;
    case WM_LBUTTONDOWN: return onLButtonDown(pointX(l), pointY(l));
    case WM_LBUTTONDBLCLK: return onLButtonDblClk(pointX(l), pointY(l));
    case WM_LBUTTONUP: onLButtonUp(); return 0;
    case WM_MOUSEMOVE: onMouseMove(pointX(l), pointY(l), (w & MK_LBUTTON) != 0); return 0;
    case WM_TIMER: onTimer(w); return 0;
    // The low word is the scroll code. The bits above it carry the thumb position for the
    // thumb-tracking codes.
    case WM_VSCROLL: vScroll(lowWord(w), static_cast<int>(w >> 16)); return 0;
    case WM_HSCROLL: hScroll(lowWord(w), static_cast<int>(w >> 16)); return 0;
    case WM_MOUSEWHEEL: {
      // Only the sign of the wheel distance counts. A notch of +120 and a turn of +480 both scroll
      // by one line. SB_LINEUP and SB_LINEDOWN share their values with SB_LINELEFT and
      // SB_LINERIGHT, so the same codes serve the horizontal bar when the middle button is held.
      const auto distance = static_cast<int16_t>(highWord(w));
      const bool middle = (w & MK_MBUTTON) != 0;
      if (distance != 0) send(middle ? WM_HSCROLL : WM_VSCROLL, distance > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      return 0;
    }
    case WM_RBUTTONDOWN: return host_.notifyParent(NM_RCLICK);
    case WM_RBUTTONDBLCLK: return host_.notifyParent(NM_RDBLCLK);
    case WM_COMMAND: return host_.sendParent(WM_COMMAND, w, l);

    // Text and file.
    case EDM_LOADFILE: return loadFile(asText(w), l != 0);
    // The bytes are copied only when l equals the current length exactly, so the caller asks for
    // EDM_GETTEXTLENGTH first. Exactly that many bytes are written, and the answer is 0 whether or
    // not anything was copied.
    case EDM_GETTEXT:
      if (w != 0 && l == static_cast<intptr_t>(store_.length()))
        store_.text().copy(reinterpret_cast<char*>(w), store_.length());
      return 0;
    case EDM_GETTEXTLENGTH: return store_.length();
    // Here w is a 1-based line number, and clipLine keeps it inside the text.
    case EDM_GETLINELENGTH: return store_.lineLength(store_.clipLine(lineArgFromOneBased(w)));
    case EDM_REPLACESEL: return replaceSelection(asText(w), l != 0);
    // w is stored as given. The control itself only ever uses 0 and -1.
    case EDM_SETMODIFY: doc_.modified = static_cast<int32_t>(w); return 0;
    case EDM_GETMODIFY: return doc_.modified;
    case EDM_SETREADONLY: setReadOnly(w != 0); return 0;
    case EDM_GETREADONLY: return s_.readOnly ? 1 : 0;
    case EDM_GETCOLOURMODE: return static_cast<intptr_t>(s_.colourMode);
    // Modes outside 1 to 4 are ignored, but a nonzero l still repaints.
    case EDM_SETCOLOURMODE:
      if (w >= 1 && w <= 4) s_.colourMode = static_cast<ColourMode>(w);
      if (l != 0) refresh(true);
      return 0;
    // One message both sets and reads the value: with l = 0 it only returns the stored value.
    case EDM_USERVALUE:
      if (l != 0) s_.userValue = w;
      return s_.userValue;

    // Caret, selection and positions.
    case EDM_GETCARETOFFSET: return store_.offsetOf(s_.caret);
    case EDM_GETCARETCOLUMN: return s_.caret.column;
    case EDM_GETCARETLINE: return s_.caret.line;
    // The selection collapses onto the new caret, and the view scrolls to show it.
    case EDM_SETCARETOFFSET:
      s_.caret = store_.positionOf(w);
      deselect();
      showCaretLine();
      return 0;
    case EDM_SETCARETCOLUMN:
      // A negative w means the end of the caret's line. The clip afterwards keeps any other column
      // inside that line.
      s_.caret.column = w < 0 ? store_.lineLength(s_.caret.line) : columnArg(w);
      s_.caret = store_.clip(s_.caret);
      return 0;
    case EDM_SETCARETLINE:
      // The caret keeps its column across the line change. The clip then shortens it to fit a
      // shorter target line.
      s_.caret.line = w < 0 ? store_.lastLine() : store_.clipLine(w);
      s_.caret = store_.clip(s_.caret);
      return 0;
    case EDM_MOVECARET: moveCaret(w, l); return 0;
    case EDM_GETSELSTARTOFFSET: return store_.offsetOf(s_.selStart);
    case EDM_GETSELENDOFFSET: return store_.offsetOf(s_.selEnd);
    case EDM_GETSELSTARTCOLUMN: return s_.selStart.column;
    case EDM_GETSELSTARTLINE: return s_.selStart.line;
    case EDM_GETSELENDCOLUMN: return s_.selEnd.column;
    case EDM_GETSELENDLINE: return s_.selEnd.line;
    case EDM_GETSELLENGTH: return selectionLength();
    // Unlike the caret setters, these move one selection end without touching the caret or the
    // other end.
    case EDM_SETSELSTARTOFFSET: s_.selStart = store_.positionOf(w); showCaretLine(); return 0;
    case EDM_SETSELENDOFFSET: s_.selEnd = store_.positionOf(w); showCaretLine(); return 0;
    case EDM_SETSELSTARTCOLUMN: s_.selStart = store_.clip({columnArg(w), s_.selStart.line}); return 0;
    case EDM_SETSELSTARTLINE: s_.selStart = store_.clip({s_.selStart.column, store_.clipLine(w)}); return 0;
    case EDM_SETSELENDCOLUMN: s_.selEnd = store_.clip({columnArg(w), s_.selEnd.line}); return 0;
    case EDM_SETSELENDLINE: s_.selEnd = store_.clip({s_.selEnd.column, store_.clipLine(w)}); return 0;
    case EDM_SETSEL: setSelection(w, l); return 0;
    // A negative start skips the repaint.
    case EM_SETSEL:
      setSelection(w, l);
      if (w >= 0) refresh(true);
      return 0;
    case EDM_SELECTLINE:
      selectLine(w);
      if (l != 0) refresh(true);
      return 0;
    case EDM_DESELECT:
      deselect();
      if (w != 0) invalidate(true);
      return 0;
    case EDM_GOTOLINE: {
      const intptr_t line = gotoLine(w);
      if (l != 0) refresh(true);
      return line;
    }

    // View.
    case EDM_REFRESH: refresh(l != 0); return 0;
    case EDM_SHOWCARETLINE: showCaretLine(); return 0;
    case EDM_GETFIRSTVISIBLELINE: return s_.firstVisibleLine;
    case EDM_GETVISIBLECOLUMNS: return s_.visibleColumns;
    case EDM_GETVISIBLELINES: return s_.visibleLines;
    case EDM_GETLINECOUNT: return store_.lineCount();
    case EDM_GETHSCROLL: return s_.hScroll;
    case EDM_GETHSCROLLMAX: return s_.hScrollMax;
    case EDM_GETLINEHEIGHT: return s_.lineHeight;
    case EDM_GETCHARWIDTH: return s_.charWidth;
    case EDM_SETFIRSTVISIBLELINE:
      s_.firstVisibleLine = static_cast<int32_t>(std::clamp<intptr_t>(w, 0, store_.lastLine()));
      showCaretLine();
      if (l != 0) refresh(true);
      return 0;
    case EDM_SETHSCROLL:
      setHScroll(static_cast<int32_t>(std::clamp<intptr_t>(w, 0, s_.hScrollMax)));
      showCaretLine();
      if (l != 0) refresh(true);
      return 0;

    // Settings and queries.
    case EDM_SETTABWIDTH:
      // The answer is the width actually stored, so a caller sending 5000 reads back 1024. A width
      // of 0 is allowed; typeTab then inserts and removes nothing.
      s_.tabWidth = static_cast<int32_t>(std::clamp<intptr_t>(w, 0, kMaxTabWidth));
      if (l != 0) refresh(false);
      return s_.tabWidth;
    case EDM_GETTABWIDTH: return s_.tabWidth;
    case EDM_SETMARGIN:
      s_.leftMargin = static_cast<int32_t>(std::clamp<intptr_t>(w, 0, INT16_MAX));
      // textOriginX must follow the margin, because inGutter tests against it. For example, margin
      // 40, hScroll 3 and charWidth 8 give an origin of 16.
      s_.textOriginX = s_.leftMargin - s_.hScroll * s_.charWidth;
      if (l != 0) refresh(false);
      return s_.leftMargin;
    case EDM_GETMARGIN: return s_.leftMargin;
    case EDM_SETAUTOINDENT: s_.autoIndent = w != 0; return 0;
    case EDM_GETAUTOINDENT: return s_.autoIndent ? 1 : 0;
    case EDM_SETCTRLKEYS: s_.ctrlKeys = w != 0; return 0;
    case EDM_TOGGLEOVERWRITE:
      // A read-only control stays in insert mode. The caret is rebuilt for the new mode only if
      // one exists, that is while the control has the focus.
      if (!s_.readOnly) {
        s_.overwrite = !s_.overwrite;
        if (s_.caretCreated) makeCaret();
      }
      return 0;
    case EDM_GETOVERWRITE: return s_.overwrite ? 1 : 0;
    case EDM_SETLINETIP: s_.lineTip = w != 0; return 0;
    case EDM_GETCAPSLOCK: return host_.isLockOn(LockKey::CapsLock) ? 1 : 0;
    case EDM_GETNUMLOCK: return host_.isLockOn(LockKey::NumLock) ? 1 : 0;
    case EDM_GETSCROLLLOCK: return host_.isLockOn(LockKey::ScrollLock) ? 1 : 0;
    // The word comes in l, not in w, and l = 0 answers 0.
    case EDM_ISKEYWORD: return l != 0 && scriptKeywords().contains(asText(l)) ? 1 : 0;

    // Display.
    case EDM_SETKEYWORDCOLOUR: return setColour(s_.keywordColour);
    case EDM_GETKEYWORDCOLOUR: return s_.keywordColour;
    case EDM_SETCOMMENTCOLOUR: return setColour(s_.commentColour);
    case EDM_GETCOMMENTCOLOUR: return s_.commentColour;
    case EDM_SETSTRINGCOLOUR: return setColour(s_.stringColour);
    case EDM_GETSTRINGCOLOUR: return s_.stringColour;
    case EDM_SETBACKCOLOUR: return setColour(s_.backgroundColour);
    case EDM_GETBACKCOLOUR: return s_.backgroundColour;
    case EDM_SETTEXTCOLOUR: return setColour(s_.textColour);
    case EDM_GETTEXTCOLOUR: return s_.textColour;
    case EDM_SETTEXTBACKCOLOUR: return setColour(s_.textBackgroundColour);
    case EDM_GETTEXTBACKCOLOUR: return s_.textBackgroundColour;
    case EDM_SETGRIDCOLOUR: return setColour(s_.gridColour);
    case EDM_GETGRIDCOLOUR: return s_.gridColour;
    case EDM_SETKEYWORDCASE:
      // Keyword cases outside 0 to 3 are ignored. A nonzero l still repaints.
      if (w >= 0 && w <= 3) s_.keywordCase = static_cast<int32_t>(w);
      if (l != 0) refresh(false);
      return 0;
    case EDM_GETKEYWORDCASE: return s_.keywordCase;
    case EDM_SETBOOKMARKCOLOUR:
      s_.bookmarkColour = static_cast<Colour>(w);
      if (l != 0) refresh(true);
      return 0;
    // Toggling the grid always repaints, whatever l holds.
    case EDM_SETGRID: s_.grid = w != 0; refresh(true); return 0;
    case EDM_GETGRID: return s_.grid ? 1 : 0;
    case EDM_SETSHOWWHITESPACE:
      s_.showWhitespace = w != 0;
      // Here l = 0 repaints and a nonzero l skips the repaint, the reverse of the colour setters.
      // The same holds for EDM_SETCOLOURING.
      if (l == 0) refresh(true);
      return 0;
    case EDM_GETSHOWWHITESPACE: return s_.showWhitespace ? 1 : 0;
    case EDM_SETCOLOURING:
      s_.colouring = w != 0;
      if (l == 0) refresh(true);
      return 0;
    case EDM_GETCOLOURING: return s_.colouring ? 1 : 0;

    // Editing.
    case WM_CUT: cut(); return 0;
    case WM_COPY: copySelection(false); return 0;
    case EDM_COPY: copySelection(true); return 0;
    case WM_PASTE:
    case EDM_PASTE: paste(); return 0;
    // WM_CLEAR clears only the selection and refreshes with focus. EDM_DELETESEL lets w ask for
    // the whole text and l decide the refresh.
    case WM_CLEAR: clearSelection(false, true); return 0;
    case EDM_DELETESEL: clearSelection(w != 0, l != 0); return 0;
    // These two undo without a refresh. EDM_UNDO and EDM_REDO repaint only when l asks for it.
    case WM_UNDO:
    case EM_UNDO: undo(); return 0;
    case EDM_UNDO:
      undo();
      if (l != 0) refresh(true);
      return 0;
    case EDM_REDO:
      redo();
      if (l != 0) refresh(true);
      return 0;
    // The answer is -1, all bits set, when any record lies before the history position. It counts
    // records, not the grouped steps counted by EDM_GETUNDOCOUNT.
    case EM_CANUNDO: return doc_.history().position() > 0 ? -1 : 0;
    case EDM_GETUNDOCOUNT: return doc_.history().undoSteps();
    case EDM_GETREDOCOUNT: return doc_.history().redoSteps();
    case EDM_EMPTYUNDO: doc_.history().clear(); return 0;

    // Text operations.
    case EDM_UPPERCASE:
    case EDM_CAPITALIZE:
    case EDM_LOWERCASE:
    case EDM_TOGGLECASE:
      // A zero l does nothing at all. convertCase receives the message number itself to choose the
      // conversion.
      if (l != 0) convertCase(msg);
      return 0;
    // Operation 4 sorts, and w chooses one of four orders, clipped, so w = 7 sorts as 3. typeTab
    // uses operations 2 and 3 for block indent and outdent.
    case EDM_SORTLINES: lineOperation(4, static_cast<int>(std::clamp<intptr_t>(w, 0, 3))); return 0;
    case EDM_BLOCKOP:
      // Operations outside 0-4 are not to be requested; they do nothing.
      if (l >= 0 && l <= 4) lineOperation(static_cast<int>(l), static_cast<int>(std::clamp<intptr_t>(w, 0, 3)));
      return 0;
    case EDM_COUNTWORDS: return countWords(l != 0);

    // Bookmarks.
    case EDM_TOGGLEBOOKMARK: toggleBookmark(l); return 0;
    case EDM_CLEARBOOKMARKS: store_.clearBookmarks(); refresh(true); return 0;
    case EDM_NEXTBOOKMARK: gotoBookmark(l, true); return 0;
    case EDM_PREVBOOKMARK: gotoBookmark(l, false); return 0;
    case EDM_GETBOOKMARKCOUNT: return store_.bookmarkCount();
    case EDM_GETBOOKMARK:
      // l is a 0-based line index into the per-line bookmark entries. An index outside the text
      // answers 0 rather than reading past them.
      return l >= 0 && l <= store_.lastLine() ? store_.bookmarks()[static_cast<size_t>(l)] : 0;

    // Unhandled messages go to the host, and its answer is returned.
    default: return host_.defaultMessage(msg, w, l);
  }
}

}  // namespace vespra::editor
