// StudioFrame: the studio's main window. An MDI area of editor windows, the
// menus, the toolbar with its recent-files drop-down, the five-part status
// bar, opening and saving files, and building and running the active source
// through the compiler and the player found in the studio directory.
#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>

#include "prompts.h"
#include "recent_files.h"
#include "search_dialogs.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace vespra::studio {

class EditorWindow;

class StudioFrame : public QMainWindow {
  Q_OBJECT

 public:
  // studioDirectory ends with a separator; it holds the settings file, the
  // help file, the compiler and the player. prompts answer every question
  // (null: the Qt dialogs).
  explicit StudioFrame(const QString& studioDirectory, std::unique_ptr<Prompts> prompts = nullptr);
  ~StudioFrame() override;

  // The action of a menu command (null for an unknown number).
  QAction* action(int command) const { return actions_.value(command); }
  QMenu* menu(const QString& title) const;
  QMenu* recentMenu() const { return recentMenu_; }
  QToolBar* toolBar() const { return toolBar_; }
  QMdiArea* mdiArea() const { return mdi_; }
  // Status bar parts 1 to 4 (part 0 is the bar's message).
  QString statusPart(int part) const;

  QString studioDirectory() const { return studioDir_; }
  QString settingsPath() const { return studioDir_ + QStringLiteral("VespraStudio.ini"); }
  const QString& programArguments() const { return programArguments_; }

  QList<EditorWindow*> editors() const;
  EditorWindow* activeEditor() const;

  // Opening a file: an open window of that file is activated, else a new
  // maximised window loads it. Null when the file cannot be read (after a
  // message).
  EditorWindow* openFile(const QString& path);
  EditorWindow* newFile();
  // Save (or Save As, or Save of a never-saved file through Save As); true
  // when the file was written.
  bool saveWindow(EditorWindow* window, bool saveAs);
  // Closes every editor window in turn; false when one refused.
  bool closeAll();

  // Asked by an editor window that is about to close; false keeps it open.
  bool confirmClose(EditorWindow* window);
  void windowClosed(EditorWindow* window);
  // Status bar and menu states after a change in the active editor.
  void refreshStates();
  // Runs a command as its menu item would.
  void command(int id);

  Prompts& prompts() { return *prompts_; }
  SearchMemory& searchMemory() { return search_; }
  FindDialog* findDialog() const { return findDialog_; }
  ReplaceDialog* replaceDialog() const { return replaceDialog_; }
  // The page layout of the last printout: pages printed (0 when nothing was).
  int lastPrintedPages() const { return lastPrintedPages_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class BuildMode { Compile, Run, Debug };

  void buildMenus();
  void buildToolBar();
  void buildStatusBar();
  QAction* addCommand(QMenu* menu, int id, const QString& caption, const QString& shortcutText,
                      const QString& status, const QKeySequence& keys = {});
  EditorWindow* createWindow(const QString& path);
  void setupEditor(EditorWindow* window);
  void addRecent(const QString& path);
  void fillRecentMenu(const QStringList& entries);
  void fillWindowMenu();
  void setFileCommandsEnabled(bool enabled);
  void sendToEditor(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);
  void tile(bool horizontally);
  void arrangeIcons();
  void showHelp();
  void build(BuildMode mode);
  void startPlayer(const QString& executable, bool debug);
  void showFind();
  void showReplace();
  void findAgain(bool up);
  void goToLine();
  void print();

  QString studioDir_;
  std::unique_ptr<Prompts> prompts_;
  RecentFiles recent_;
  QMdiArea* mdi_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QList<QMenu*> menus_;
  QHash<int, QAction*> actions_;
  QList<QAction*> windowListActions_;
  QLabel* status_[5] = {};
  QList<QPointer<EditorWindow>> windows_;
  int untitledCounter_ = 0;
  QString programArguments_;
  SearchMemory search_;
  QPointer<FindDialog> findDialog_;
  QPointer<ReplaceDialog> replaceDialog_;
  int lastPrintedPages_ = 0;
};

}  // namespace vespra::studio
