/*
 * One MDI child window per file. It wraps an EditorWidget, keeps the file's path as its caption,
 * and passes the editor's caret, view and notification signals on to the StudioFrame, but only
 * while it is the active window. A right click builds a fresh context menu whose items send editor
 * messages directly. Closing asks the frame first and tells the frame afterwards.
 */
#include "editor_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>

#include "commands.h"
#include "edm_messages.h"
#include "editor_widget.h"
#include "studio_frame.h"

namespace vespra::studio {

using namespace vespra::editor;

EditorWindow::EditorWindow(StudioFrame* frame, const QString& path)
    : frame_(frame), editor_(new EditorWidget(nullptr, cmd::kEditorId)) {
  // The window is deleted once it is closed, so the frame must forget it; closeEvent reports the
  // close through windowClosed.
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(editor_);
  setPath(path);
  connect(editor_, &EditorWidget::caretOrViewChanged, this, [this](bool) {
    // Windows in the background change nothing in the frame's command states.
    if (frame_->activeEditor() == this) frame_->refreshStates();
  });
  connect(editor_, &EditorWidget::notification, this, [this](int code) {
    // The menu opens at the mouse position in screen coordinates. Any other notification only
    // refreshes the states.
    if (code == NM_RCLICK) showContextMenu(QCursor::pos());
    else if (frame_->activeEditor() == this) frame_->refreshStates();
  });
}

void EditorWindow::setPath(const QString& path) {
  path_ = path;
  // An empty path leaves the caption untouched, so a window never saved keeps whatever caption it
  // already has.
  if (!path.isEmpty()) setWindowTitle(path);
}

QString EditorWindow::fileName() const {
  const QString caption = windowTitle();
  // For "C:\src\game.vss" the last backslash wins and the result is "game.vss". With no separator
  // all three searches give -1, and the whole caption is returned.
  const qsizetype cut = std::max({caption.lastIndexOf('/'), caption.lastIndexOf('\\'), caption.lastIndexOf(':')});
  return caption.mid(cut + 1);
}

void EditorWindow::showContextMenu(const QPoint& globalPos) {
  // The menu is created once and cleared on every right click, so its actions always match the
  // editor's current state.
  if (!contextMenu_) contextMenu_ = new QMenu(this);
  contextMenu_->clear();
  Editor* core = editor_->core();
  // Without a core the menu is left cleared and is not shown.
  if (!core) return;
  const bool readOnly = editor_->send(EDM_GETREADONLY) != 0;
  const bool selection = editor_->send(EDM_GETSELLENGTH) > 0;
  const bool clipboardText = !QApplication::clipboard()->text().isEmpty();
  // Each action carries its command number as data. When triggered it sends msg with w and l to
  // this editor and then refreshes the frame's states.
  auto add = [this](QMenu* menu, int id, const QString& text, bool enabled, uint32_t msg, intptr_t w, intptr_t l) {
    QAction* a = menu->addAction(text);
    a->setData(id);
    a->setEnabled(enabled);
    connect(a, &QAction::triggered, this, [this, msg, w, l] {
      editor_->send(msg, w, l);
      frame_->refreshStates();
    });
    return a;
  };
  // The captions come from the core; true asks for the undo caption and false for the redo
  // caption.
  const QString undo = QString::fromStdString(core->undoCaption(true));
  const QString redo = QString::fromStdString(core->undoCaption(false));
  add(contextMenu_, cmd::CtxUndo, undo + "\tCtrl + Z", editor_->send(EDM_GETUNDOCOUNT) > 0, EDM_UNDO, 0, 0);
  add(contextMenu_, cmd::CtxRedo, redo + "\tCtrl + Y", editor_->send(EDM_GETREDOCOUNT) > 0, EDM_REDO, 0, 0);
  contextMenu_->addSeparator();
  // Whether each item is enabled is fixed when the menu is built. The clipboard is read only once,
  // above.
  add(contextMenu_, cmd::CtxCut, "Cut\tCtrl + X", selection && !readOnly, WM_CUT, 0, 0);
  add(contextMenu_, cmd::CtxCopy, "Copy\tCtrl + C", selection && !readOnly, EDM_COPY, 0, 0);
  add(contextMenu_, cmd::CtxPaste, "Paste\tCtrl + V", clipboardText && !readOnly, EDM_PASTE, 0, 0);
  add(contextMenu_, cmd::CtxDelete, "Delete\tDelete", selection && !readOnly, EDM_DELETESEL, 0, 1);
  contextMenu_->addSeparator();
  // Start 0 and end -1 cover the whole text.
  add(contextMenu_, cmd::CtxSelectAll, "Select All\tCtrl + A", editor_->send(EDM_GETTEXTLENGTH) > 0, EM_SETSEL, 0, -1);
  contextMenu_->addSeparator();
  QMenu* marks = contextMenu_->addMenu("Bookmarks");
  add(marks, cmd::CtxToggleBookmark, "Toggle on/off\tCtrl + F2", true, EDM_TOGGLEBOOKMARK, 0, 0);
  marks->addSeparator();
  add(marks, cmd::CtxNextBookmark, "Go to next\tF2", true, EDM_NEXTBOOKMARK, 0, 0);
  add(marks, cmd::CtxPreviousBookmark, "Go to previous\tShift + F2", true, EDM_PREVBOOKMARK, 0, 0);
  marks->addSeparator();
  add(marks, cmd::CtxClearBookmarks, "Clear all", true, EDM_CLEARBOOKMARKS, 0, 0);
  contextMenu_->popup(globalPos);
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  // If the frame declines, for example because the user cancelled the save question, the close is
  // ignored and the window stays open.
  if (!frame_->confirmClose(this)) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
  // windowClosed runs only if the event is still accepted after the base class has handled it.
  if (event->isAccepted()) frame_->windowClosed(this);
}

}  // namespace vespra::studio
