// EditorWindow: one MDI child per file, holding one editor control. Its
// caption is the file's full path, or "Untitled N" for a file never saved.
#pragma once

#include <QMdiSubWindow>
#include <QString>

class QMenu;

namespace vespra::studio {

class EditorWidget;
class StudioFrame;

class EditorWindow : public QMdiSubWindow {
  Q_OBJECT

 public:
  EditorWindow(StudioFrame* frame, const QString& path);

  EditorWidget* editor() const { return editor_; }
  const QString& path() const { return path_; }
  bool hasPath() const { return !path_.isEmpty(); }
  void setPath(const QString& path);
  // The caption after its last slash, backslash or colon.
  QString fileName() const;

  // The context menu of the last right click (null before the first).
  QMenu* contextMenu() const { return contextMenu_; }
  void showContextMenu(const QPoint& globalPos);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  StudioFrame* frame_;
  EditorWidget* editor_;
  QString path_;
  QMenu* contextMenu_ = nullptr;
};

}  // namespace vespra::studio
