/*
 * Wraps the toolkit-free editor core as a scrollable Qt widget and carries everything between the
 * two. Qt input (keys, mouse, wheel, focus, resize, scroll bar actions, timers) is turned into
 * Windows-style messages and passed to the core through send(). The core calls back through Host,
 * which turns caret, timer, clipboard, scroll bar, font, pointer and tooltip requests into Qt
 * calls and turns parent messages into signals. For painting, the core returns a PaintPlan that
 * drawPlan renders into backBuffer_, and paintEvent copies that buffer to the screen and inverts
 * the caret on top. host_ must exist before Editor::create receives it, and coreDirty_ is what
 * tells the next paintEvent to ask the core for a new plan.
 */
#include "editor_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLabel>
#include <QCursor>
#include <QPixmap>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "windows1252.h"

namespace vespra::studio {

using namespace vespra::editor;

namespace {

// Colour keeps red in the low byte, green in the next and blue in the third, so 0x0000FF is pure
// red; colourOf packs a QColor back the same way.
QColor qcolour(Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
Colour colourOf(const QColor& c) {
  return static_cast<Colour>(c.red()) | static_cast<Colour>(c.green()) << 8 | static_cast<Colour>(c.blue()) << 16;
}

// Windows message coordinates: two signed 16-bit halves.
intptr_t pointParam(const QPointF& p) {
  // Each coordinate is clamped to the signed 16-bit range before masking, so far-off points
  // saturate instead of wrapping: y = 40000 becomes 32767, and x = -5 becomes 0xFFFB in the low
  // half.
  const auto clip = [](double v) { return static_cast<int>(std::clamp(v, -32768.0, 32767.0)); };
  return (clip(p.x()) & 0xFFFF) | ((clip(p.y()) & 0xFFFF) << 16);
}

// Keys that reach the control as WM_KEYDOWN; 0 for the others.
int virtualKey(int key) {
  // A nonzero result is sent only as WM_KEYDOWN, and keyPressEvent then returns, so these keys
  // never also produce WM_CHAR.
  switch (key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_F2: return VK_F2;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    default: return 0;
  }
}

// The gutter's pointer: the standard arrow mirrored, pointing up and right,
// its hot spot at (12, 0).
QCursor gutterCursor() {
  // The cursor is built once, on first use, and shared after that; the polygon is drawn
  // black-outlined and white-filled on a transparent 32 by 32 pixmap.
  static const QCursor cursor = [] {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPoint arrow[] = {{12, 0}, {12, 16}, {8, 12}, {5, 19}, {3, 18}, {6, 11}, {1, 11}};
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow, 7);
    return QCursor(pixmap, 12, 0);
  }();
  return cursor;
}

// Builds an 8 by 8 checkerboard that QBrush tiles: pixels whose x and y share parity, such as
// (0,0) and (1,1), take the dot colour, and the others, such as (1,0), take the base colour.
QImage stripPattern(Colour colour, Colour dots) {
  QImage image(8, 8, QImage::Format_RGB32);
  const QRgb a = qcolour(colour).rgb(), b = qcolour(dots).rgb();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) image.setPixel(x, y, (x % 2) == (y % 2) ? b : a);
  return image;
}

}  // namespace

// One face in normal, bold and italic, with the raw fonts that place glyphs
// on exact cells.
struct EditorWidget::Fonts {
  // fonts and raw are indexed by a text op's font number: 0 is normal, 1 bold, 2 italic, in the
  // order createFonts sets them.
  struct Face {
    std::array<QFont, 3> fonts;
    std::array<QRawFont, 3> raw;
    int charWidth = 0, height = 0, ascent = 0;
  };
  // Because a handle is the index plus one, handle 0 never names a face, and current 0 means no
  // font has been created yet.
  std::vector<Face> faces;  // handle = index + 1
  int current = 0;

  // Returns null for 0, for negative handles and for handles past the end.
  const Face* face(intptr_t handle) const {
    return handle >= 1 && static_cast<size_t>(handle) <= faces.size() ? &faces[static_cast<size_t>(handle - 1)] : nullptr;
  }
};

// Implements the core's callbacks on top of the widget; the caret fields it keeps are read by
// caretRect and paintEvent.
class EditorWidget::Host : public EditorHost {
 public:
  explicit Host(EditorWidget& w) : w_(w) {}

  bool caretCreated = false, caretVisible = false, blinkOn = true;
  QSize caretSize;
  QPoint caretAt;
  std::map<int, int> timers;  // control timer id -> Qt timer id
  // Every input event handler copies its modifiers here before sending, so isKeyHeld answers for
  // the event the core is handling.
  Qt::KeyboardModifiers modifiers;

  intptr_t window() const override { return static_cast<intptr_t>(w_.winId() == 0 ? 1 : w_.controlId_); }
  int controlId() const override { return w_.controlId_; }

  // Setting coreDirty_ makes the next paintEvent ask the core for a new plan; repaint paints at
  // once, while update queues the paint.
  void invalidate(bool updateNow) override {
    w_.coreDirty_ = true;
    if (updateNow)
      w_.viewport()->repaint();
    else
      w_.viewport()->update();
  }

  void setScrollBar(ScrollBar bar, int min, int max, int page, int pos) override {
    QScrollBar* b = bar == ScrollBar::Vertical ? w_.verticalScrollBar() : w_.horizontalScrollBar();
    // The blocker keeps these programmatic changes from emitting valueChanged or rangeChanged.
    const QSignalBlocker block(b);
    // A Windows bar ranges over min..max with a page; Qt's maximum is the
    // last position the page can start at.
    b->setRange(min, std::max(min, max - std::max(page, 1) + 1));
    // The page is never taken below 1: min 0, max 99 and page 20 give a Qt range of 0..80 with a
    // page step of 20.
    b->setPageStep(std::max(page, 1));
    b->setSingleStep(1);
    b->setValue(pos);
  }

  // The old caret area is repainted before the size changes; a new caret stays hidden until
  // showCaret.
  void createCaret(int width, int height) override {
    w_.viewport()->update(w_.caretRect());
    caretCreated = true;
    caretVisible = false;
    caretSize = QSize(width, height);
  }
  void showCaret() override {
    caretVisible = true;
    blinkOn = true;
    // When half the system's flash time is 0 the timer never starts, so the caret stays on.
    if (w_.blink_->interval() > 0) w_.blink_->start();
    w_.viewport()->update(w_.caretRect());
  }
  void hideCaret() override {
    caretVisible = false;
    w_.viewport()->update(w_.caretRect());
  }
  void destroyCaret() override {
    w_.viewport()->update(w_.caretRect());
    caretCreated = caretVisible = false;
    w_.blink_->stop();
  }
  void placeCaret(int x, int y) override {
    // Both the old and the new caret rectangle are repainted, so no inverted trace is left behind.
    w_.viewport()->update(w_.caretRect());
    caretAt = QPoint(x, y);
    blinkOn = true;  // a moved caret shows at once
    w_.viewport()->update(w_.caretRect());
  }
  void takeFocus() override { w_.setFocus(Qt::OtherFocusReason); }
  void setTextCursor(TextCursor cursor) override {
    if (cursor == TextCursor::Gutter)
      w_.viewport()->setCursor(gutterCursor());
    else
      w_.viewport()->setCursor(cursor == TextCursor::IBeam ? Qt::IBeamCursor : Qt::ArrowCursor);
  }

  void setTimer(int id, int milliseconds) override {
    // Killing first means setting an id again replaces its Qt timer, so each control id maps to at
    // most one running Qt timer.
    killTimer(id);
    timers[id] = w_.startTimer(milliseconds);
  }
  void killTimer(int id) override {
    const auto it = timers.find(id);
    if (it == timers.end()) return;
    w_.QObject::killTimer(it->second);
    timers.erase(it);
  }

  bool setClipboardText(std::string_view bytes) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->setText(fromWindows1252(bytes));
    return true;
  }
  std::optional<std::string> clipboardText() override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return std::nullopt;
    std::string bytes = toWindows1252(clipboard->text());
    // The clipboard's text ends at its terminator.
    bytes.resize(std::strlen(bytes.c_str()));
    return bytes;
  }

  void beep() override { QApplication::beep(); }

  // Only EDM_NOTIFY_CHANGED and WM_COMMAND become signals; every other message is dropped and
  // answered with 0.
  intptr_t sendParent(uint32_t msg, intptr_t wParam, intptr_t lParam) override {
    if (msg == EDM_NOTIFY_CHANGED) emit w_.caretOrViewChanged(lParam != 0);
    if (msg == WM_COMMAND) emit w_.command(wParam, lParam);
    return 0;
  }
  intptr_t notifyParent(int code) override {
    emit w_.notification(code);
    return 0;
  }
  intptr_t defaultMessage(uint32_t, intptr_t, intptr_t) override { return 0; }

  bool isKeyHeld(HeldKey key) const override {
    return modifiers.testFlag(key == HeldKey::Shift ? Qt::ShiftModifier : Qt::ControlModifier);
  }
  // Qt does not report the lock keys' toggle states portably; Scroll Lock
  // follows its presses in this widget.
  bool scrollLockOn = false;
  // Only Scroll Lock is ever reported on, and its state is the one keyPressEvent toggles.
  bool isLockOn(LockKey key) const override { return key == LockKey::ScrollLock && scrollLockOn; }
  int scrollBarWidth() const override { return w_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &w_); }

  // Each system colour is read from a role in the widget's palette; a value outside the switch
  // gives 0, which is black.
  Colour systemColour(SystemColour which) const override {
    const QPalette& p = w_.palette();
    switch (which) {
      case SystemColour::Window: return colourOf(p.color(QPalette::Base));
      case SystemColour::WindowText: return colourOf(p.color(QPalette::Text));
      case SystemColour::ButtonFace: return colourOf(p.color(QPalette::Button));
      case SystemColour::ScrollBar: return colourOf(p.color(QPalette::Midlight));
      case SystemColour::ButtonHighlight: return colourOf(p.color(QPalette::Light));
    }
    return 0;
  }

  // Each call appends a new face and makes it current; the returned handle is the new count, that
  // is, its index plus one. Pixel size is points times dpi over 72, with points clamped to 1..500:
  // 9 points at 96 dpi gives 12 px.
  intptr_t createFonts(std::string_view face, int points) override {
    QFont normal{QString::fromLatin1(face.data(), static_cast<qsizetype>(face.size()))};
    normal.setStyleHint(QFont::TypeWriter);
    normal.setFixedPitch(true);
    // A face this system lacks, or one that is not monospace, gives way to
    // the system's fixed font: the cells assume one advance for all.
    if (!QFontInfo(normal).fixedPitch() || QFontInfo(normal).family().compare(normal.family(), Qt::CaseInsensitive) != 0)
      normal = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const double dpi = w_.logicalDpiY() > 0 ? w_.logicalDpiY() : 96;
    normal.setPixelSize(std::max(1, static_cast<int>(std::lround(std::clamp(points, 1, 500) * dpi / 72.0))));
    normal.setHintingPreference(QFont::PreferFullHinting);
    normal.setKerning(false);
    Fonts::Face f;
    f.fonts = {normal, normal, normal};
    f.fonts[1].setBold(true);
    f.fonts[2].setItalic(true);
    for (size_t i = 0; i < 3; ++i) f.raw[i] = QRawFont::fromFont(f.fonts[i]);
    const QFontMetrics metrics(normal);
    // charWidth is the advance of 'x'; drawPlan spaces glyphs by the plan's charWidth.
    f.charWidth = metrics.horizontalAdvance(QLatin1Char('x'));
    f.height = metrics.height();
    f.ascent = metrics.ascent();
    w_.fonts_->faces.push_back(std::move(f));
    w_.fonts_->current = static_cast<int>(w_.fonts_->faces.size());
    return w_.fonts_->current;
  }
  std::optional<FontMetrics> fontMetrics(intptr_t font) const override {
    const Fonts::Face* f = w_.fonts_->face(font);
    if (f == nullptr) return std::nullopt;
    return FontMetrics{f->charWidth, f->height};
  }

  // The label is made once, as a child of the viewport, 100 px wide and as tall as the largest of
  // 12 points, its font's line height and 16 px (12 points at 96 dpi is 16 px); later calls only
  // change its text and position.
  void showLineTip(std::string_view text, int x, int y) override {
    if (w_.lineTip_ == nullptr) {
      w_.lineTip_ = new QLabel(w_.viewport());
      w_.lineTip_->setFrameShape(QFrame::Box);
      w_.lineTip_->setAlignment(Qt::AlignCenter);
      w_.lineTip_->setAutoFillBackground(true);
      w_.lineTip_->setPalette(QToolTip::palette());
      const int twelvePoints = static_cast<int>(std::lround(12 * w_.logicalDpiY() / 72.0));
      w_.lineTip_->resize(100, std::max({twelvePoints, QFontMetrics(w_.lineTip_->font()).height(), 16}));
    }
    w_.lineTip_->setText(fromWindows1252(text));
    w_.lineTip_->move(x, y);
    w_.lineTip_->show();
  }
  void destroyLineTip() override {
    // Deleting a null pointer does nothing, so destroying a tip that was never shown is harmless.
    delete w_.lineTip_;
    w_.lineTip_ = nullptr;
  }

 private:
  EditorWidget& w_;
};

// The core is created with *host_ only after host_ exists; it may come back null, and then send()
// answers 0 and no font or initial size is sent.
EditorWidget::EditorWidget(QWidget* parent, int controlId)
    : QAbstractScrollArea(parent), controlId_(controlId), fonts_(std::make_unique<Fonts>()) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  viewport()->setMouseTracking(true);  // the pointer changes over the gutter
  blink_ = new QTimer(this);
  // The timer toggles once per half flash period, so a full blink on and off takes the system's
  // flash time.
  blink_->setInterval(QApplication::cursorFlashTime() / 2);
  connect(blink_, &QTimer::timeout, this, &EditorWidget::caretBlink);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { onScrollAction(Qt::Vertical, action); });
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { onScrollAction(Qt::Horizontal, action); });
  // Only the vertical bar reports the end of a thumb drag as SB_ENDSCROLL.
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { send(WM_VSCROLL, SB_ENDSCROLL); });

  host_ = std::make_unique<Host>(*this);
  core_ = Editor::create(*host_);
  if (core_) {
    core_->setFont("Fixedsys", 9);
    const QSize size = viewport()->size();
    send(WM_SIZE, 0, (size.width() & 0xFFFF) | ((size.height() & 0xFFFF) << 16));
  }
}

EditorWidget::~EditorWidget() = default;

intptr_t EditorWidget::send(uint32_t msg, intptr_t wParam, intptr_t lParam) {
  return core_ ? core_->send(msg, wParam, lParam) : 0;
}

void EditorWidget::setEditorFont(const QString& face, int points) {
  if (core_) core_->setFont(face.toStdString(), points);
}

std::string EditorWidget::text(bool selectionOnly) const { return core_ ? core_->getText(selectionOnly) : std::string(); }

// An empty rectangle when no caret exists, so the update calls that use it then repaint nothing.
QRect EditorWidget::caretRect() const {
  if (!host_ || !host_->caretCreated) return {};
  return QRect(host_->caretAt, host_->caretSize);
}

void EditorWidget::caretBlink() {
  host_->blinkOn = !host_->blinkOn;
  viewport()->update(caretRect());
}

// An existing buffer of the right size is reused, and have tells the core whether its previous
// picture is still there. The caret is inverted on the screen rather than drawn into the buffer,
// so a blink needs no new plan, and it shows only while the widget has focus.
void EditorWidget::paintEvent(QPaintEvent*) {
  const QSize size = viewport()->size();
  if (size.isEmpty()) return;
  const bool have = !backBuffer_.isNull() && backBuffer_.size() == size;
  if (core_ && (coreDirty_ || !have)) {
    if (!have) backBuffer_ = QImage(size, QImage::Format_RGB32);
    drawPlan(core_->paint(size.width(), size.height(), have));
    coreDirty_ = false;
  }
  QPainter painter(viewport());
  painter.drawImage(0, 0, backBuffer_);
  if (host_->caretCreated && host_->caretVisible && host_->blinkOn && hasFocus()) {
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(caretRect(), Qt::black);
  }
}

// A positive scrollBy moves the picture down, a negative one up. With height 400 and scrollBy -16,
// 384 rows move from row 16 to row 0, and the last 16 rows keep stale pixels until ops cover them;
// memmove is used because the source and destination overlap.
void EditorWidget::drawPlan(const PaintPlan& plan) {
  if (plan.scrollBy != 0) {
    // Move the old picture by whole scan lines.
    const int h = backBuffer_.height(), dy = plan.scrollBy, bpl = static_cast<int>(backBuffer_.bytesPerLine());
    const int rows = h - std::abs(dy);
    if (rows > 0) {
      uchar* bits = backBuffer_.bits();
      if (dy < 0)
        std::memmove(bits, bits + static_cast<ptrdiff_t>(-dy) * bpl, static_cast<size_t>(rows) * bpl);
      else
        std::memmove(bits + static_cast<ptrdiff_t>(dy) * bpl, bits, static_cast<size_t>(rows) * bpl);
    }
  }
  // With no face, text ops still fill their background but draw no glyphs.
  const Fonts::Face* face = fonts_->face(fonts_->current);
  QPainter p(&backBuffer_);
  QVector<QPointF> positions;
  for (const PaintOp& op : plan.ops) {
    const QRect r(op.rect.x, op.rect.y, op.rect.width, op.rect.height);
    switch (op.kind) {
      case PaintOpKind::Fill:
        if (op.pattern == FillPattern::GutterStrip)
          p.fillRect(r, QBrush(stripPattern(op.colour, op.back)));
        else
          p.fillRect(r, qcolour(op.colour));
        break;
      case PaintOpKind::Line:
        // Each side is at least 1 px, so a zero-width or zero-height line still shows.
        p.fillRect(QRect(r.x(), r.y(), std::max(1, r.width()), std::max(1, r.height())), qcolour(op.colour));
        break;
      case PaintOpKind::Text: {
        if (op.opaque) p.fillRect(r, qcolour(op.back));
        if (face == nullptr) break;
        const QRawFont& raw = face->raw[static_cast<size_t>(op.font)];
        const QString s = fromWindows1252(plan.text(op));
        const QList<quint32> glyphs = raw.glyphIndexesForString(s);
        positions.resize(glyphs.size());
        // Glyph i is placed at the op's x plus i cells, on the baseline at the rectangle's top
        // plus the ascent: with x 40 and charWidth 8, the third glyph starts at 56.
        for (qsizetype i = 0; i < glyphs.size(); ++i)
          positions[i] = QPointF(op.rect.x + i * plan.charWidth, op.rect.y + face->ascent);
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p.setPen(qcolour(op.colour));
        // The positions are already absolute, so the run is drawn from the origin.
        p.drawGlyphRun(QPointF(0, 0), run);
        break;
      }
      case PaintOpKind::Bookmark: {
        // A triangle pointing right: the top-left corner, the middle of the right edge and the
        // bottom-left corner, outlined in back and filled with colour.
        const QPoint corners[3] = {QPoint(r.x(), r.y()), QPoint(r.x() + r.width(), r.y() + r.height() / 2),
                                   QPoint(r.x(), r.y() + r.height())};
        p.setPen(qcolour(op.back));
        p.setBrush(qcolour(op.colour));
        p.drawPolygon(corners, 3);
        p.setBrush(Qt::NoBrush);
        break;
      }
      case PaintOpKind::Invert:
        // The composition mode is restored right after the fill, so the ops that follow paint
        // normally.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(r, Qt::black);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
  }
}

void EditorWidget::resizeEvent(QResizeEvent*) {
  const QSize size = viewport()->size();
  // Width goes in the low 16 bits and height in the high 16 bits, as WM_SIZE expects.
  send(WM_SIZE, 0, (size.width() & 0xFFFF) | ((size.height() & 0xFFFF) << 16));
}

void EditorWidget::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  send(WM_SETFOCUS);
}

void EditorWidget::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  send(WM_KILLFOCUS);
}

void EditorWidget::wheelEvent(QWheelEvent* event) {
  host_->modifiers = event->modifiers();
  // The vertical delta wins and the horizontal one is used only when it is zero. Each event
  // becomes exactly one notch of 120 in the high word whatever its size, so a touchpad delta of 15
  // still scrolls a full notch, and -120 is sent as 0xFF88.
  const int distance = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  if (distance == 0) return;
  intptr_t w = (static_cast<intptr_t>(static_cast<uint16_t>(distance > 0 ? 120 : -120)) << 16);
  if (event->buttons() & Qt::MiddleButton) w |= MK_MBUTTON;
  send(WM_MOUSEWHEEL, w);
  event->accept();
}

void EditorWidget::onScrollAction(Qt::Orientation orientation, int action) {
  const bool vertical = orientation == Qt::Vertical;
  QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
  int code = -1;
  // Any action outside this list is ignored, and nothing is sent for it.
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
  }
  send(vertical ? WM_VSCROLL : WM_HSCROLL, code | (static_cast<intptr_t>(bar->sliderPosition()) << 16));
  // The core decides where the view goes; Qt applies the slider position next.
  if (core_) bar->setSliderPosition(vertical ? core_->state().firstVisibleLine : core_->state().hScroll);
}

void EditorWidget::mousePressEvent(QMouseEvent* event) {
  host_->modifiers = event->modifiers();
  // A left press carries MK_LBUTTON, while a right press carries no button flags.
  if (event->button() == Qt::LeftButton) send(WM_LBUTTONDOWN, MK_LBUTTON, pointParam(event->position()));
  if (event->button() == Qt::RightButton) send(WM_RBUTTONDOWN, 0, pointParam(event->position()));
}

void EditorWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  host_->modifiers = event->modifiers();
  if (event->button() == Qt::LeftButton) send(WM_LBUTTONDBLCLK, MK_LBUTTON, pointParam(event->position()));
  if (event->button() == Qt::RightButton) send(WM_RBUTTONDBLCLK, 0, pointParam(event->position()));
}

void EditorWidget::mouseReleaseEvent(QMouseEvent* event) {
  host_->modifiers = event->modifiers();
  // Only left releases reach the core.
  if (event->button() == Qt::LeftButton) send(WM_LBUTTONUP, 0, pointParam(event->position()));
}

void EditorWidget::mouseMoveEvent(QMouseEvent* event) {
  host_->modifiers = event->modifiers();
  // Moves are sent even with no button held, so the core can change the pointer over the gutter.
  send(WM_MOUSEMOVE, (event->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0, pointParam(event->position()));
}

// Keys become the control's WM_KEYDOWN and WM_CHAR as the system would send
// them: navigation and editing keys as virtual keys; Enter, Tab, Escape and
// Ctrl+letter as control characters; text as Windows-1252 bytes.
void EditorWidget::keyPressEvent(QKeyEvent* event) {
  host_->modifiers = event->modifiers();
  const int key = event->key();
  // Scroll Lock is toggled before the key is sent, so the core already sees the new state while it
  // handles VK_SCROLL.
  if (key == Qt::Key_ScrollLock) host_->scrollLockOn = !host_->scrollLockOn;
  if (const int vk = virtualKey(key)) {
    send(WM_KEYDOWN, vk);
    return;
  }
  const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
  int code = -1;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) code = 13;
  else if (key == Qt::Key_Tab || key == Qt::Key_Backtab) code = 9;
  else if (key == Qt::Key_Escape) code = 27;
  else if (ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) code = key - Qt::Key_A + 1;
  if (code >= 0) {
    send(WM_CHAR, code);
    return;
  }
  const std::string bytes = toWindows1252(event->text());
  bool typed = false;
  // Each printable byte of the key's text is sent as its own WM_CHAR; nothing is typed while Ctrl
  // is held, and a key that types nothing goes on to the base class.
  if (!ctrl)
    for (char c : bytes)
      if (static_cast<unsigned char>(c) >= 32 && c != 127) {
        send(WM_CHAR, static_cast<unsigned char>(c));
        typed = true;
      }
  if (!typed) QAbstractScrollArea::keyPressEvent(event);
}

void EditorWidget::keyReleaseEvent(QKeyEvent* event) {
  host_->modifiers = event->modifiers();
  // Every release is sent as WM_KEYUP with wParam 0, whatever the key.
  send(WM_KEYUP);
}

void EditorWidget::timerEvent(QTimerEvent* event) {
  // The Qt timer id is found by a linear search of the map; timers the core did not start go on to
  // the base class.
  for (const auto& [id, qtId] : host_->timers)
    if (qtId == event->timerId()) {
      send(WM_TIMER, id);
      return;
    }
  QAbstractScrollArea::timerEvent(event);
}

void EditorWidget::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // The core first rereads its system colours, and then the whole picture is marked for a new plan
  // in the new colours.
  if (event->type() == QEvent::PaletteChange && core_) {
    send(WM_SYSCOLORCHANGE);
    host_->invalidate(false);
  }
}

// Tab belongs to the text, not to focus changes.
bool EditorWidget::focusNextPrevChild(bool) { return false; }

}  // namespace vespra::studio
