/*
 * Builds and runs the studio's main window: a multiple-document area of editor windows, plus the
 * menus, toolbar and status bar, and the dispatch of menu commands. addCommand gives each menu
 * item an integer id, and its trigger goes into command(), which mostly forwards an editor message
 * to the active window through sendToEditor. refreshStates re-reads the active editor after
 * activation, clipboard changes, commands and saves, and updates the status parts and which
 * actions are enabled. windows_ holds the editor windows this frame created; createWindow adds to
 * it, windowClosed removes from it, and once it is empty the editing commands are switched off.
 */
#include "studio_frame.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QProcess>
#include <QSaveFile>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <cerrno>

#include "commands.h"
#include "edm_messages.h"
#include "editor_widget.h"
#include "editor_window.h"
#include "windows1252.h"

namespace vespra::studio {

using namespace vespra::editor;

// A null prompts object falls back to QtPrompts, so callers may pass their own prompt
// implementation or none at all.
StudioFrame::StudioFrame(const QString& studioDirectory, std::unique_ptr<Prompts> prompts)
    : studioDir_(studioDirectory),
      prompts_(prompts ? std::move(prompts) : std::make_unique<QtPrompts>()),
      recent_(studioDirectory + QStringLiteral("VespraStudio.ini")) {
  // Later code joins file names straight onto studioDir_, as in showHelp, so the directory must
  // end in a slash.
  if (!studioDir_.endsWith('/')) studioDir_ += '/';
  setWindowTitle(QStringLiteral("Vespra Studio"));
  mdi_ = new QMdiArea(this);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  // The order matters. buildToolBar looks up actions and recentMenu_, which buildMenus creates.
  // fillRecentMenu also needs recentMenu_. setFileCommandsEnabled(false) needs every action to
  // exist, and it leaves only the commands that work without an open editor.
  buildMenus();
  buildToolBar();
  buildStatusBar();
  fillRecentMenu(recent_.entries());
  search_.load(settingsPath());
  setFileCommandsEnabled(false);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { refreshStates(); });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { refreshStates(); });

  // Centres a 640x480 window on the primary screen; on a 1920x1080 screen at 0,0 it is moved to
  // 640,300.
  resize(640, 480);
  if (const QScreen* screen = QApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    move(s.x() + (s.width() - 640) / 2, s.y() + (s.height() - 480) / 2);
  }
}

StudioFrame::~StudioFrame() {
  // The editors report focus changes while they are torn down; nobody here
  // is left to listen.
  disconnect(QApplication::clipboard(), nullptr, this, nullptr);
  // Dropping these connections first keeps subWindowActivated and clipboard changes from calling
  // refreshStates while the frame is being destroyed.
  disconnect(mdi_, nullptr, this, nullptr);
  for (EditorWindow* w : editors()) disconnect(w->editor(), nullptr, nullptr, nullptr);
  windows_.clear();
  // Deleting the area here destroys the editor windows while the frame's members still exist,
  // rather than later when the base class deletes its children.
  delete mdi_;
}

// The menu text carries the shortcut after a tab only for display; a key is bound only when keys
// is non-empty. So items such as Delete, TAB or Alt+F4 show a shortcut here but leave that key to
// the editor or the window system.
QAction* StudioFrame::addCommand(QMenu* menu, int id, const QString& caption, const QString& shortcutText,
                                 const QString& status, const QKeySequence& keys) {
  QAction* a = menu->addAction(shortcutText.isEmpty() ? caption : caption + '\t' + shortcutText);
  a->setData(id);
  if (!keys.isEmpty()) {
    a->setShortcut(keys);
    // WindowShortcut makes the key work wherever focus is inside this window, but not in the
    // separate search dialogs.
    a->setShortcutContext(Qt::WindowShortcut);
  }
  a->setStatusTip(status);
  a->setToolTip(status);
  connect(a, &QAction::triggered, this, [this, id] { command(id); });
  // actions_ maps each id to its action so that action(id) can later find it for icons, enabling
  // and undo captions; each id is expected to be registered once.
  actions_.insert(id, a);
  return a;
}

void StudioFrame::buildMenus() {
  QMenuBar* bar = menuBar();
  auto addMenu = [&](const QString& title) {
    QMenu* m = bar->addMenu(title);
    // menus_ lets menu() and setFileCommandsEnabled find the top-level menus by their exact title,
    // ampersand included.
    menus_ << m;
    return m;
  };
  QMenu* file = addMenu("&File");
  addCommand(file, cmd::New, "&New", "Ctrl+N", " Create a new file ", QKeySequence("Ctrl+N"));
  addCommand(file, cmd::Open, "&Open...", "Ctrl+O", " Open file ", QKeySequence("Ctrl+O"));
  recentMenu_ = file->addMenu("&Recent files");
  file->addSeparator();
  addCommand(file, cmd::Save, "&Save", "Ctrl+S", " Save file ", QKeySequence("Ctrl+S"));
  addCommand(file, cmd::SaveAs, "Save &as...", "", " Save file with new name ");
  file->addSeparator();
  addCommand(file, cmd::Print, "&Print...", "Ctrl+P", " Print current file ", QKeySequence("Ctrl+P"));
  file->addSeparator();
  addCommand(file, cmd::Close, "Close", "", " Close current file ", QKeySequence("Ctrl+F4"));
  addCommand(file, cmd::CloseAll, "Close all", "", " Close all files ");
  file->addSeparator();
  addCommand(file, cmd::Exit, "E&xit", "Alt+F4", " Exit Vespra Studio ");

  QMenu* edit = addMenu("&Edit");
  addCommand(edit, cmd::Undo, "&Undo", "Ctrl+Z", "", QKeySequence("Ctrl+Z"));
  addCommand(edit, cmd::Redo, "&Redo", "Ctrl+Y", "", QKeySequence("Ctrl+Y"));
  edit->addSeparator();
  addCommand(edit, cmd::Cut, "Cu&t", "Ctrl+X", " Cut selected text to clipboard ", QKeySequence("Ctrl+X"));
  addCommand(edit, cmd::Copy, "&Copy", "Ctrl+C", " Copy selected text to clipboard ", QKeySequence("Ctrl+C"));
  addCommand(edit, cmd::Paste, "&Paste", "Ctrl+V", " Paste text from clipboard ", QKeySequence("Ctrl+V"));
  addCommand(edit, cmd::Delete, "&Delete", "Delete", " Delete selected text ");
  edit->addSeparator();
  addCommand(edit, cmd::SelectAll, "Select &all", "Ctrl+A", " Select all text ", QKeySequence("Ctrl+A"));
  QMenu* block = edit->addMenu("Block selection");
  addCommand(block, cmd::Indent, "Indent", "TAB", " Indent a block of text ");
  addCommand(block, cmd::Outdent, "Outdent", "Shift+TAB", " Outdent a block of text ");
  block->addSeparator();
  addCommand(block, cmd::Comment, "Comment", "", " Comment out a block of text ");
  addCommand(block, cmd::Uncomment, "Uncomment", "", " Uncomment a block of text ");
  edit->addSeparator();
  addCommand(edit, cmd::Find, "&Find...", "Ctrl+F", " Find text ", QKeySequence("Ctrl+F"));
  addCommand(edit, cmd::FindNext, "Find &next", "F3", " Find next occurrence of text ", QKeySequence("F3"));
  addCommand(edit, cmd::FindPrevious, "Find previous", "Shift+F3", " Find previous occurrence of text ",
             QKeySequence("Shift+F3"));
  addCommand(edit, cmd::Replace, "R&eplace...", "Ctrl+R", " Find text and replace ", QKeySequence("Ctrl+R"));
  edit->addSeparator();
  addCommand(edit, cmd::GoToLine, "&Go to line...", "Ctrl+G", " Go to line in file ", QKeySequence("Ctrl+G"));
  QMenu* marks = edit->addMenu("Bookmarks");
  addCommand(marks, cmd::ToggleBookmark, "Toggle on/off", "Ctrl+F2", " Toggle a bookmark on/off ");
  marks->addSeparator();
  addCommand(marks, cmd::NextBookmark, "Go to next", "F2", " Go to the next bookmark ");
  addCommand(marks, cmd::PreviousBookmark, "Go to previous", "Shift+F2", " Go to the previous bookmark ");
  marks->addSeparator();
  addCommand(marks, cmd::ClearBookmarks, "Clear all", "", " Clear all bookmarks ");

  QMenu* run = addMenu("&Run");
  addCommand(run, cmd::Compile, "&Compile", "F4", "", QKeySequence("F4"));
  addCommand(run, cmd::Run, "&Run", "F5", "", QKeySequence("F5"));
  addCommand(run, cmd::Debug, "&Debug", "F9", "", QKeySequence("F9"));
  run->addSeparator();
  addCommand(run, cmd::CommandLine, "Co&mmand line...", "", "");

  windowMenu_ = addMenu("&Window");
  addCommand(windowMenu_, cmd::Cascade, "&Cascade", "", " Cascade windows ");
  addCommand(windowMenu_, cmd::TileHorizontally, "Tile &horizontally", "", " Tile windows horizontally ");
  addCommand(windowMenu_, cmd::TileVertically, "Tile &vertically", "", " Tile windows vertically ");
  addCommand(windowMenu_, cmd::ArrangeIcons, "Arrange &icons", "", " Arrange minimized windows ");
  connect(windowMenu_, &QMenu::aboutToShow, this, [this] { fillWindowMenu(); });

  QMenu* help = addMenu("&Help");
  addCommand(help, cmd::Help, "&Help", "F1", " Show Vespra Studio help ", QKeySequence("F1"));
  help->addSeparator();
  addCommand(help, cmd::About, "&About", "", " About Vespra Studio ");
}

void StudioFrame::buildToolBar() {
  toolBar_ = addToolBar(QStringLiteral("Toolbar"));
  toolBar_->setObjectName(QStringLiteral("toolbar"));
  toolBar_->setMovable(false);
  toolBar_->setIconSize(QSize(16, 15));
  QStyle* st = style();
  // Uses the desktop theme's icon when it has one and the style's standard icon otherwise, so the
  // toolbar always shows something.
  auto icon = [](const char* theme, const QIcon& fallback) { return QIcon::fromTheme(theme, fallback); };
  action(cmd::New)->setIcon(icon("document-new", st->standardIcon(QStyle::SP_FileIcon)));
  action(cmd::Open)->setIcon(icon("document-open", st->standardIcon(QStyle::SP_DialogOpenButton)));
  action(cmd::Save)->setIcon(icon("document-save", st->standardIcon(QStyle::SP_DialogSaveButton)));
  action(cmd::Print)->setIcon(icon("document-print", st->standardIcon(QStyle::SP_ComputerIcon)));
  action(cmd::Undo)->setIcon(icon("edit-undo", st->standardIcon(QStyle::SP_ArrowBack)));
  action(cmd::Redo)->setIcon(icon("edit-redo", st->standardIcon(QStyle::SP_ArrowForward)));
  action(cmd::Cut)->setIcon(icon("edit-cut", st->standardIcon(QStyle::SP_TrashIcon)));
  action(cmd::Copy)->setIcon(icon("edit-copy", st->standardIcon(QStyle::SP_FileDialogDetailedView)));
  action(cmd::Paste)->setIcon(icon("edit-paste", st->standardIcon(QStyle::SP_FileDialogContentsView)));
  action(cmd::Find)->setIcon(icon("edit-find", st->standardIcon(QStyle::SP_FileDialogInfoView)));
  action(cmd::Replace)->setIcon(icon("edit-find-replace", st->standardIcon(QStyle::SP_BrowserReload)));
  toolBar_->addAction(action(cmd::New));
  toolBar_->addAction(action(cmd::Open));
  toolBar_->addAction(action(cmd::Save));
  toolBar_->addSeparator();
  toolBar_->addAction(action(cmd::Print));
  toolBar_->addSeparator();
  toolBar_->addAction(action(cmd::Undo));
  toolBar_->addAction(action(cmd::Redo));
  toolBar_->addSeparator();
  toolBar_->addAction(action(cmd::Cut));
  toolBar_->addAction(action(cmd::Copy));
  toolBar_->addAction(action(cmd::Paste));
  toolBar_->addSeparator();
  toolBar_->addAction(action(cmd::Find));
  toolBar_->addAction(action(cmd::Replace));
  // Open's arrow drops the recent files down under the button.
  if (auto* open = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action(cmd::Open)))) {
    open->setMenu(recentMenu_);
    open->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

void StudioFrame::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(true);
  // Part 0 is the bar's own message (the status text of menu items); parts
  // 1 to 4 keep the widths of the original layout (125, 40, 40, 60 pixels).
  const int widths[] = {0, 125, 40, 40, 60};
  // Slot 0 of status_ is never filled; statusPart and the clearing loops only touch indices 1 to
  // 4.
  for (int i = 1; i < 5; ++i) {
    status_[i] = new QLabel(bar);
    status_[i]->setMinimumWidth(widths[i]);
    bar->addPermanentWidget(status_[i]);
  }
}

QMenu* StudioFrame::menu(const QString& title) const {
  // Compares the full title, ampersand included, so "&File" matches and "File" does not; the first
  // match wins.
  for (QMenu* m : menus_)
    if (m->title() == title) return m;
  return nullptr;
}

QString StudioFrame::statusPart(int part) const {
  if (part == 0) return statusBar()->currentMessage();
  // Any part outside 0 to 4 yields an empty string instead of indexing past status_.
  return part > 0 && part < 5 ? status_[part]->text() : QString();
}

QList<EditorWindow*> StudioFrame::editors() const {
  QList<EditorWindow*> list;
  // windows_ holds guarded pointers, so a window already destroyed shows up as null and is skipped
  // instead of being returned.
  for (const auto& w : windows_)
    if (w) list << w.data();
  return list;
}

EditorWindow* StudioFrame::activeEditor() const {
  // Both the cast and the membership test are needed: a sub-window that is not an EditorWindow, or
  // one not created by this frame, gives null.
  auto* w = qobject_cast<EditorWindow*>(mdi_->activeSubWindow());
  if (w && windows_.contains(w)) return w;
  return nullptr;
}

void StudioFrame::setupEditor(EditorWindow* window) {
  EditorWidget* e = window->editor();
  e->setEditorFont(QStringLiteral("Courier New"), 10);
  e->send(EDM_SETMARGIN, 68);
  e->send(EDM_SETTABWIDTH, 2);
  e->send(EDM_SETBOOKMARKCOLOUR, 0x0000FF00);  // pure green (red in the lowest byte)
  e->send(EDM_SETCTRLKEYS, 1);
}

EditorWindow* StudioFrame::createWindow(const QString& path) {
  auto* window = new EditorWindow(this, path);
  // An editor without a core cannot accept messages, so the window is dropped before any setup is
  // sent to it.
  if (!window->editor()->core()) {
    prompts_->message(this, "Error", "Failed to create edm32 window!", Prompts::Icon::Information);
    delete window;
    return nullptr;
  }
  setupEditor(window);
  if (!path.isEmpty()) {
    const QByteArray name = QFile::encodeName(path);
    // The path is passed in the file system's encoding as a raw pointer inside the message; a
    // negative result means the load failed.
    if (window->editor()->send(EDM_LOADFILE, reinterpret_cast<intptr_t>(name.constData()), 1) < 0) {
      // The load failed: no window for a file that is not there.
      prompts_->message(this, "Open file", "The file " + path + " could not be opened.", Prompts::Icon::Warning);
      delete window;
      return nullptr;
    }
  } else {
    // Only new files use the counter, so two New commands give "Untitled 1" and "Untitled 2";
    // windowClosed resets it to 0 when the last window goes.
    ++untitledCounter_;
    window->setWindowTitle("Untitled " + QString::number(untitledCounter_));
  }
  // This must be checked before the window is added: the first window turns the editing commands
  // on after they were disabled while no editor was open.
  const bool first = editors().isEmpty();
  windows_ << window;
  mdi_->addSubWindow(window);
  window->showMaximized();
  mdi_->setActiveSubWindow(window);
  window->editor()->setFocus();
  if (first) setFileCommandsEnabled(true);
  // Only files read from disk enter the recent list; untitled windows enter it when they are first
  // saved.
  if (!path.isEmpty()) addRecent(path);
  refreshStates();
  return window;
}

EditorWindow* StudioFrame::newFile() { return createWindow(QString()); }

EditorWindow* StudioFrame::openFile(const QString& path) {
  // Making the path absolute first lets the same file opened through two relative paths reuse one
  // window.
  const QString full = QFileInfo(path).absoluteFilePath();
  for (EditorWindow* w : editors()) {
    if (w->hasPath() && samePath(w->path(), full)) {
      mdi_->setActiveSubWindow(w);
      // Opening a file that is already open still moves it to the top of the recent list.
      addRecent(w->path());
      return w;
    }
  }
  return createWindow(full);
}

// recent_.push returns the updated list, and the menu is rebuilt from it each time.
void StudioFrame::addRecent(const QString& path) { fillRecentMenu(recent_.push(path)); }

void StudioFrame::fillRecentMenu(const QStringList& entries) {
  recentMenu_->clear();
  for (int i = 0; i < entries.size(); ++i) {
    QAction* a = recentMenu_->addAction("&" + QString::number(i + 1) + " " + entries[i]);
    // The data follows on from the highest command id, but the trigger is wired straight to
    // openFile with the path captured here, so it never passes through command().
    a->setData(cmd::Exit + i + 1);
    const QString path = entries[i];
    connect(a, &QAction::triggered, this, [this, path] { openFile(path); });
  }
}

// Runs each time the Window menu is about to show, so the list always matches the open editors.
// Entries from the previous showing are removed, the fixed arrange commands stay, and a separator
// is added only when there are windows to list.
void StudioFrame::fillWindowMenu() {
  for (QAction* a : windowListActions_) {
    windowMenu_->removeAction(a);
    // deleteLater rather than delete, since this can run while the menu is handling its own
    // events.
    a->deleteLater();
  }
  windowListActions_.clear();
  const auto list = editors();
  if (list.isEmpty()) return;
  windowListActions_ << windowMenu_->addSeparator();
  for (int i = 0; i < list.size(); ++i) {
    QAction* a = windowMenu_->addAction("&" + QString::number(i + 1) + " " + list[i]->windowTitle());
    a->setCheckable(true);
    a->setChecked(list[i] == activeEditor());
    // The guarded pointer covers a window closed after the menu was built; its entry then does
    // nothing.
    QPointer<EditorWindow> w = list[i];
    connect(a, &QAction::triggered, this, [this, w] {
      if (w) mdi_->setActiveSubWindow(w);
    });
    windowListActions_ << a;
  }
}

void StudioFrame::setFileCommandsEnabled(bool enabled) {
  for (QMenu* m : menus_) {
    // These titles must match the ones given in buildMenus exactly. Disabling the menu's own
    // action greys out its title, and each item is disabled as well.
    if (m->title() == "&Edit" || m->title() == "&Run" || m->title() == "&Window") {
      m->menuAction()->setEnabled(enabled);
      for (QAction* a : m->actions()) a->setEnabled(enabled);
    }
  }
  // File-menu items that need a document. New, Open, the recent files and Exit are left alone, so
  // they work with no editor open.
  for (int id : {cmd::Save, cmd::SaveAs, cmd::Print, cmd::Close, cmd::CloseAll}) action(id)->setEnabled(enabled);
  for (int id : {cmd::Undo, cmd::Redo, cmd::Cut, cmd::Copy, cmd::Paste, cmd::Find, cmd::Replace, cmd::Delete,
                 cmd::SelectAll, cmd::Indent, cmd::Outdent, cmd::Comment, cmd::Uncomment, cmd::FindNext,
                 cmd::FindPrevious, cmd::GoToLine, cmd::ToggleBookmark, cmd::NextBookmark, cmd::PreviousBookmark,
                 cmd::ClearBookmarks})
    action(id)->setEnabled(enabled);
}

void StudioFrame::refreshStates() {
  EditorWindow* w = activeEditor();
  // With no usable editor, the status parts keep their last text; windowClosed clears them once
  // the last window is gone.
  if (!w || !w->editor()->core()) return;
  EditorWidget* e = w->editor();
  status_[1]->setText("Line: " + QString::number(e->send(EDM_GETCARETLINE) + 1) +
                      " Col: " + QString::number(e->send(EDM_GETCARETCOLUMN) + 1));
  status_[2]->setText(e->send(EDM_GETOVERWRITE) ? " OVR" : " INS");
  status_[3]->setText(e->send(EDM_GETCAPSLOCK) ? " CAP" : "");
  status_[4]->setText(e->send(EDM_GETNUMLOCK) ? " NUM" : "");
  const bool selection = e->send(EDM_GETSELLENGTH) > 0;
  action(cmd::Cut)->setEnabled(selection);
  action(cmd::Copy)->setEnabled(selection);
  action(cmd::Delete)->setEnabled(selection);
  action(cmd::Paste)->setEnabled(!QApplication::clipboard()->text().isEmpty());
  action(cmd::SelectAll)->setEnabled(e->send(EDM_GETTEXTLENGTH) > 0);
  const bool canUndo = e->send(EDM_GETUNDOCOUNT) > 0;
  // Once nothing is left to undo, the document is treated as unmodified, so Save is disabled again
  // after undoing back to the saved state. saveWindow empties the undo history for the same
  // reason.
  if (!canUndo) e->send(EDM_SETMODIFY, 0);
  action(cmd::Save)->setEnabled(e->send(EDM_GETMODIFY) != 0);
  action(cmd::Undo)->setEnabled(canUndo);
  action(cmd::Redo)->setEnabled(e->send(EDM_GETREDOCOUNT) > 0);
  // The editor core supplies the undo or redo caption; the ampersand is kept in the menu text as a
  // mnemonic but stripped from the status and tool tips.
  auto caption = [&](QAction* a, bool undo, const char* keys) {
    const QString text = QString::fromStdString(e->core()->undoCaption(undo));
    a->setText(text + '\t' + keys);
    QString plain = text;
    plain.remove('&');
    a->setStatusTip(' ' + plain + ' ');
    a->setToolTip(' ' + plain + ' ');
  };
  caption(action(cmd::Undo), true, "Ctrl+Z");
  caption(action(cmd::Redo), false, "Ctrl+Y");
}

void StudioFrame::sendToEditor(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  if (EditorWindow* w = activeEditor()) {
    w->editor()->send(msg, wParam, lParam);
    refreshStates();
  }
}

bool StudioFrame::saveWindow(EditorWindow* window, bool saveAs) {
  // A null window, as from Save with no active editor, does nothing and reports failure.
  if (!window) return false;
  QString target = window->path();
  // A dialog is shown for Save As and for windows that never had a path; a plain Save of a named
  // file writes straight to its path.
  if (saveAs || !window->hasPath()) {
    QString directory, name;
    if (window->hasPath()) {
      const QFileInfo info(window->path());
      directory = info.absolutePath();
      name = info.fileName();
    } else {
      directory = QDir::currentPath() + '/';
      // An untitled window proposes its title without spaces, so "Untitled 3" becomes
      // "Untitled3.vss" in the current directory.
      name = window->windowTitle().remove(' ') + ".vss";
    }
    target = prompts_->saveFileName(this, directory, name);
    // An empty name means the dialog was cancelled; nothing is written and confirmClose then keeps
    // the window.
    if (target.isEmpty()) return false;
    target = QFileInfo(target).absoluteFilePath();
  }
  // A temporary file renamed over the old one: a failed save leaves the old
  // file whole. Unbuffered, because a buffered QSaveFile does not notice a
  // short write at flush time and would commit a cut-off file.
  const std::string bytes = window->editor()->text(false);
  QSaveFile file(target);
  // errno is cleared first so that a value left over from earlier calls is not reported as this
  // save's error.
  errno = 0;
  bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  if (ok) ok = file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
  if (ok) ok = file.commit();
  if (!ok) {
    const int osError = errno;
    // The OS error code and text are preferred when one was set; otherwise the QSaveFile error
    // number and message are reported.
    const int code = osError ? osError : static_cast<int>(file.error());
    const QString reason = osError ? qt_error_string(osError) : file.errorString();
    // Discards the temporary file so that the target is left untouched.
    file.cancelWriting();
    prompts_->message(this, "Save file error!",
                      "Following error occured while trying to save the file:\nError:" + QString::number(code) +
                          ", " + reason + "\n\nThe file could not be saved.",
                      Prompts::Icon::Warning);
    return false;
  }
  EditorWidget* e = window->editor();
  e->send(EDM_SETMODIFY, 0);
  if (target != window->path()) window->setPath(target);
  addRecent(target);
  // After a successful save the undo history is emptied, so refreshStates sees nothing to undo and
  // keeps the document unmodified.
  e->send(EDM_EMPTYUNDO);
  if (window == activeEditor()) refreshStates();
  return true;
}

bool StudioFrame::confirmClose(EditorWindow* window) {
  EditorWidget* e = window->editor();
  // Closing goes ahead without asking when there is no editor core, nothing has changed, or the
  // text is empty.
  if (!e->core() || e->send(EDM_GETMODIFY) == 0 || e->send(EDM_GETTEXTLENGTH) == 0) return true;
  // Brings the window to the front so the user can see which document the question is about.
  mdi_->setActiveSubWindow(window);
  switch (prompts_->askSave(this, "Save file", "Save changes to " + window->fileName() + " ?")) {
    case Prompts::Answer::Cancel:
      return false;
    case Prompts::Answer::No:
      return true;
    case Prompts::Answer::Yes:
      // A save that fails or is cancelled keeps the window, so that the
      // changes are not lost.
      return saveWindow(window, false);
  }
  return false;
}

void StudioFrame::windowClosed(EditorWindow* window) {
  // Removing the window first means editors() below no longer counts it when deciding whether the
  // last window has gone.
  windows_.removeAll(window);
  if (editors().isEmpty()) {
    untitledCounter_ = 0;
    setFileCommandsEnabled(false);
    for (int i = 1; i < 5; ++i) status_[i]->clear();
  }
}

bool StudioFrame::closeAll() {
  // The list is read again on each pass and its first window closed; a refused close stops the
  // loop and reports false, leaving the rest open.
  while (!editors().isEmpty()) {
    EditorWindow* w = editors().first();
    if (!w->close()) return false;
  }
  return true;
}

void StudioFrame::closeEvent(QCloseEvent* event) {
  if (!closeAll()) {
    // A refused close keeps the application running with every window still open.
    event->ignore();
    return;
  }
  // Closing the search dialogs keeps their histories.
  if (findDialog_) findDialog_->reject();
  if (replaceDialog_) replaceDialog_->reject();
  event->accept();
}

void StudioFrame::tile(bool horizontally) {
  QList<QMdiSubWindow*> open, minimised;
  for (QMdiSubWindow* w : mdi_->subWindowList()) {
    // Hidden sub-windows are left out; minimised ones keep their icon row, and the other windows
    // are laid out above it.
    if (!w->isVisible()) continue;
    (w->isMinimized() ? minimised : open) << w;
  }
  if (open.isEmpty()) return;
  QRect area = mdi_->viewport()->rect();
  // Makes room at the bottom for one row of minimised windows, measured from the first of them.
  if (!minimised.isEmpty()) area.setBottom(area.bottom() - minimised.first()->minimumSizeHint().height());
  const int n = static_cast<int>(open.size());
  for (int i = 0; i < n; ++i) {
    if (open[i]->isMaximized()) open[i]->showNormal();
    if (horizontally) {
      // Each window gets an equal share and the last takes the remainder: a height of 100 split
      // among 3 gives 33, 33 and 34 starting at 0, 33 and 66.
      const int h = area.height() / n;
      open[i]->setGeometry(area.left(), area.top() + i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
    } else {
      const int w = area.width() / n;
      open[i]->setGeometry(area.left() + i * w, area.top(), i == n - 1 ? area.width() - i * w : w, area.height());
    }
  }
  // The icons are laid out again so they sit in the space left free below the tiled windows.
  arrangeIcons();
}

void StudioFrame::arrangeIcons() {
  const QRect area = mdi_->viewport()->rect();
  int x = area.left();
  // Icons are placed from the bottom-left corner along rows that go upwards.
  int y = area.bottom();
  int rowHeight = 0;
  for (QMdiSubWindow* w : mdi_->subWindowList()) {
    if (!w->isMinimized()) continue;
    const QSize s = w->size();
    // A row wraps when the next icon would pass the right edge. The first icon of a row is always
    // placed, even if it is wider than the area, so the loop cannot stall.
    if (x > area.left() && x + s.width() > area.right()) {
      x = area.left();
      y -= rowHeight;
      rowHeight = 0;
    }
    // The +1 places the icon's bottom edge on the area's bottom row, since QRect::bottom() is the
    // last pixel inside the area.
    w->move(x, y - s.height() + 1);
    x += s.width();
    rowHeight = std::max(rowHeight, s.height());
  }
}

void StudioFrame::showHelp() {
  // The desktop's viewer for the help file, if there is a help file and a
  // viewer; otherwise nothing.
  const QString help = studioDir_ + "VespraStudio.chm";
  if (QFileInfo::exists(help)) QProcess::startDetached(QStringLiteral("xdg-open"), {help});
}

void StudioFrame::showFind() {
  // The search dialogs work on the active editor, so they are not opened without one.
  if (!activeEditor()) return;
  // At most one Find dialog exists: it is created on first use and then reused. The guarded
  // pointer turns null if it is destroyed, and a new one is made.
  if (!findDialog_) findDialog_ = new FindDialog(this);
  findDialog_->show();
  findDialog_->raise();
  findDialog_->activateWindow();
}

void StudioFrame::showReplace() {
  if (!activeEditor()) return;
  if (!replaceDialog_) replaceDialog_ = new ReplaceDialog(this);
  replaceDialog_->show();
  replaceDialog_->raise();
  replaceDialog_->activateWindow();
}

void StudioFrame::findAgain(bool up) {
  EditorWindow* w = activeEditor();
  if (!w) return;
  // With no earlier search there is nothing to repeat, so F3 and Shift+F3 open the Find dialog
  // instead.
  if (!search_.haveLast) {
    showFind();
    return;
  }
  // The text is converted to the editor's single-byte encoding, and the remembered case and
  // whole-word options are reused. A zero result means no match.
  const intptr_t found = w->editor()->core()->find(toWindows1252(search_.lastText), up, search_.lastMatchCase,
                                                   search_.lastWholeWords, true);
  // The caret or selection may have moved, so the status and the Cut and Copy states are refreshed
  // before any message appears.
  refreshStates();
  if (!found) prompts_->message(this, up ? "Find Previous" : "Find Next", "Match not found", Prompts::Icon::Question);
}

void StudioFrame::goToLine() {
  EditorWindow* w = activeEditor();
  if (!w) return;
  EditorWidget* e = w->editor();
  // The dialog is modal: the search dialogs wait until it is gone.
  for (QDialog* d : {static_cast<QDialog*>(findDialog_.data()), static_cast<QDialog*>(replaceDialog_.data())})
    if (d) d->setEnabled(false);
  GoToLineDialog dialog(this, static_cast<int>(e->send(EDM_GETLINECOUNT)), static_cast<int>(e->send(EDM_GETCARETLINE)));
  // A cancelled dialog leaves the caret where it was.
  if (dialog.exec() == QDialog::Accepted) e->send(EDM_GOTOLINE, dialog.line(), 1);
  for (QDialog* d : {static_cast<QDialog*>(findDialog_.data()), static_cast<QDialog*>(replaceDialog_.data())})
    if (d) d->setEnabled(true);
  // Focus goes back to the editor whether or not a line was chosen.
  e->setFocus();
  refreshStates();
}

void StudioFrame::command(int id) {
  // Read once before the switch. Save, Save As and Close receive null when no editor is active and
  // then do nothing.
  EditorWindow* w = activeEditor();
  switch (id) {
    case cmd::New: newFile(); break;
    case cmd::Open: {
      const QString path = prompts_->openFileName(this, QDir::currentPath());
      if (!path.isEmpty()) {
        toolBar_->update();
        openFile(path);
      }
      break;
    }
    case cmd::Save: saveWindow(w, false); break;
    case cmd::SaveAs: saveWindow(w, true); break;
    case cmd::Close:
      if (w) w->close();
      break;
    case cmd::CloseAll: closeAll(); break;
    case cmd::Exit: close(); break;
    case cmd::Undo: sendToEditor(EDM_UNDO); break;
    case cmd::Redo: sendToEditor(EDM_REDO); break;
    case cmd::Cut: sendToEditor(WM_CUT); break;
    case cmd::Copy: sendToEditor(EDM_COPY); break;
    case cmd::Paste: sendToEditor(EDM_PASTE); break;
    case cmd::Delete: sendToEditor(EDM_DELETESEL, 0, 1); break;
    case cmd::SelectAll: sendToEditor(EM_SETSEL, 0, -1); break;
    case cmd::Indent: sendToEditor(EDM_BLOCKOP, 0, 2); break;
    case cmd::Outdent: sendToEditor(EDM_BLOCKOP, 0, 3); break;
    case cmd::Comment: sendToEditor(EDM_BLOCKOP, 0, 0); break;
    case cmd::Uncomment: sendToEditor(EDM_BLOCKOP, 0, 1); break;
    case cmd::ToggleBookmark: sendToEditor(EDM_TOGGLEBOOKMARK, 0, 0); break;
    case cmd::NextBookmark: sendToEditor(EDM_NEXTBOOKMARK, 0, 0); break;
    case cmd::PreviousBookmark: sendToEditor(EDM_PREVBOOKMARK, 0, 0); break;
    case cmd::ClearBookmarks: sendToEditor(EDM_CLEARBOOKMARKS); break;
    case cmd::Print: print(); break;
    case cmd::Find: showFind(); break;
    case cmd::FindNext: findAgain(false); break;
    case cmd::FindPrevious: findAgain(true); break;
    case cmd::Replace: showReplace(); break;
    case cmd::GoToLine: goToLine(); break;
    case cmd::Compile: build(BuildMode::Compile); break;
    case cmd::Run: build(BuildMode::Run); break;
    case cmd::Debug: build(BuildMode::Debug); break;
    case cmd::CommandLine:
      // The previous arguments are offered as the starting text of the prompt.
      programArguments_ = prompts_->inputText(this, "Command Line", "Enter command line arguments:", programArguments_)
                              .value_or(QString());
      break;
    case cmd::Cascade: mdi_->cascadeSubWindows(); break;
    case cmd::TileHorizontally: tile(true); break;
    case cmd::TileVertically: tile(false); break;
    case cmd::ArrangeIcons: arrangeIcons(); break;
    case cmd::Help: showHelp(); break;
    case cmd::About:
      prompts_->message(this, "About Vespra Studio",
                        "Vespra Studio version 1.02\nAn editor for Vespra script sources that builds them and "
                        "runs them in Vespra Player.",
                        Prompts::Icon::Information);
      break;
    default: break;
  }
}

}  // namespace vespra::studio
