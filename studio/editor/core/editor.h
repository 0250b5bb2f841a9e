// The EDM32EDIT control without a toolkit: it answers numbered messages
// through send() and reaches its window only through an EditorHost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "document.h"
#include "edm_messages.h"
#include "editor_host.h"
#include "editor_state.h"
#include "paint_plan.h"
#include "text_store.h"

namespace vespra::editor {

class Editor {
 public:
  // Creation: nothing when the text store cannot be allocated (the parent
  // then receives the EN_ERRSPACE command).
  static std::unique_ptr<Editor> create(EditorHost& host, uint32_t maxTextLength = kMaxTextLength);

  intptr_t send(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);

  // Direct calls next to the messages.
  intptr_t setFont(std::string_view face, int points);
  std::string getText(bool selectionOnly) const;
  // "&Undo " or "&Redo " and the step's name, or "Nothing to &undo" / "Nothing to &redo".
  std::string undoCaption(bool undo) const { return doc_.history().caption(undo); }
  // The 1-based offset of the match, 0 when there is none.
  intptr_t find(std::string_view what, bool up, bool matchCase, bool wholeWord, bool show);
  // The number of occurrences replaced (or counted, when *cancel is set).
  intptr_t replaceAll(std::string_view what, std::string_view with, bool matchCase, bool wholeWord,
                      const bool* cancel = nullptr);

  const EditorState& state() const { return s_; }
  const TextStore& store() const { return store_; }
  const Document& document() const { return doc_; }
  // Plans one paint of a client area of width x height; haveBackBuffer
  // says the host still holds the last picture at that size. The plan stays
  // valid until the next call.
  const PaintPlan& paint(int32_t width, int32_t height, bool haveBackBuffer);
  // What a paint leaves behind, for hosts and tests that do not draw.
  void notePainted() {
    s_.previousFirstLine = s_.firstVisibleLine;
    s_.paintedHScroll = s_.hScroll;
    s_.paintMode = PaintMode::Everything;
    s_.paintPending = false;
  }

  Editor(EditorHost& host, uint32_t maxTextLength);

 private:
  // Text and file.
  intptr_t loadFile(const char* path, bool takeFocus);
  intptr_t replaceSelection(const char* text, bool refreshWithFocus);
  void setReadOnly(bool on);
  void notifyOutOfMemory();

  // Selection.
  bool hasSelection() const { return selectionLength() != 0; }
  uint32_t selectionLength() const;
  void deselect();
  void setSelection(intptr_t start, intptr_t end);
  void selectLine(intptr_t line);
  intptr_t gotoLine(intptr_t n);

  // View.
  void refresh(bool takeFocus);
  void showCaretLine();
  void moveCaret(intptr_t column, intptr_t line);
  void adjustHScrollForCaret();
  void updateScrollBars();
  void placeCaret();
  void onSize(intptr_t kind, int width, int height);
  void onSetFont(intptr_t font);
  void onSetFocus();
  void onKillFocus();
  void vScroll(int code, int trackPos);
  void hScroll(int code, int trackPos);
  void setHScroll(int32_t column);
  void makeCaret();

  // Editing primitives: every change of the text goes through these and
  // the document's recorded insert and erase.
  bool insertAtCaret(std::string_view normalised, bool moveCaret, Action action);
  bool eraseRange(Position from, Position to, Action action);
  bool deleteSelection(Action action);
  void requestCaretLinePaint();
  void invalidate(bool now);
  bool copySelection(bool wholeTextWhenNone);
  void cut();
  void paste();
  void clearSelection(bool wholeText, bool refreshWithFocus);
  void readSystemColours();
  void afterEdit();

  // Undo and redo.
  void undo();
  void redo();
  void undoRecord(size_t i, bool selectReinserted);
  void redoRecord(size_t i);
  void restoreCaretLine(int32_t line, int32_t column);

  // Keyboard.
  void onChar(intptr_t code);
  void onKeyDown(intptr_t key);
  void typeEnter();
  void typeTab();
  void typeCharacter(char c);
  void keyDelete();
  void keyBackspace();
  void keyCtrlBackspace();
  void moveVertically(int32_t lines, bool page);
  Position wordLeft() const;
  Position wordRight() const;

  // Mouse.
  Position pointToPosition(int x, int y) const;
  bool inGutter(int x) const { return x < s_.textOriginX - 2; }
  intptr_t onLButtonDown(int x, int y);
  intptr_t onLButtonDblClk(int x, int y);
  void onLButtonUp();
  void onMouseMove(int x, int y, bool leftButton);
  void onTimer(intptr_t id);
  void stopAutoScroll();
  void selectWordAtCaret();

  // Text operations.
  void convertCase(uint32_t msg);
  void lineOperation(int op, int order);
  intptr_t countWords(bool selectionOnly) const;

  // Bookmarks.
  void toggleBookmark(intptr_t line);
  void gotoBookmark(intptr_t startLine, bool forward);

  EditorHost& host_;
  Document doc_;
  TextStore& store_;  // the document's
  EditorState s_;
  PaintPlan plan_;
};

}  // namespace vespra::editor
