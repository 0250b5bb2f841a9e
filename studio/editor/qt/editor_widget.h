// EditorWidget: the EDM32EDIT control as a Qt widget. It hosts the
// toolkit-free editor core, draws the core's paint plans on a back buffer
// with a monospace font (every character on its own cell, so columns never
// drift), keeps the caret blinking, and passes scroll bars, focus, wheel,
// keys and mouse through as the control's messages. See docs/editor.md.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "editor.h"

class QLabel;
class QTimer;

namespace vespra::studio {

class EditorWidget : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit EditorWidget(QWidget* parent = nullptr, int controlId = 2050);
  ~EditorWidget() override;

  // The control's messages (numbers in edm_messages.h); 0 when the core
  // could not be created.
  intptr_t send(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);

  // Direct calls.
  void setEditorFont(const QString& face, int points);
  std::string text(bool selectionOnly) const;

  // The core, for the few callers that need more than messages (tests,
  // the frame's status bar). Null only when creation failed.
  editor::Editor* core() { return core_.get(); }
  int controlId() const { return controlId_; }

 signals:
  // Message 1624: the caret, the selection or the view changed; refreshed
  // is its lParam (1 after a refresh, 0 after a caret move).
  void caretOrViewChanged(bool refreshed);
  // WM_NOTIFY codes: NM_CLICK, NM_DBLCLK, NM_RETURN, NM_RCLICK, NM_RDBLCLK,
  // NM_SETFOCUS, NM_KILLFOCUS.
  void notification(int code);
  // WM_COMMAND to the parent: EN_ERRSPACE << 16 | id, IDCANCEL (Escape),
  // and commands the control forwards.
  void command(qintptr wParam, qintptr lParam);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void scrollContentsBy(int, int) override {}  // the core scrolls and repaints itself

 private:
  class Host;
  struct Fonts;

  void drawPlan(const editor::PaintPlan& plan);
  void onScrollAction(Qt::Orientation orientation, int action);
  void caretBlink();
  QRect caretRect() const;

  int controlId_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<editor::Editor> core_;
  std::unique_ptr<Fonts> fonts_;
  QImage backBuffer_;
  bool coreDirty_ = true;
  QTimer* blink_ = nullptr;
  QLabel* lineTip_ = nullptr;

  friend class Host;
};

}  // namespace vespra::studio
