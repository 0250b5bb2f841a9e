/*
 * Lays a source out on printer pages for the frame's Print command. print asks for a printer
 * through Prompts. printSource then paints each line between CR LF breaks and starts a new page
 * with a fresh header when the next line would fall below the lowest allowed position.
 * lastPrintedPages_ holds the page count, and is 0 when the dialog is cancelled or the painter
 * cannot start.
 */
#include "printing.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "editor_window.h"
#include "editor_widget.h"
#include "studio_frame.h"
#include "windows1252.h"

namespace vespra::studio {

int printSource(QPrinter& printer, const QString& fileName, const std::string& text) {
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  const int dpi = printer.resolution();
  const QPageLayout layout = printer.pageLayout();
  const QRect printable = layout.paintRectPixels(dpi);  // the painter's origin is its top left
  const QRect paper = layout.fullRectPixels(dpi);
  const int marginLeft = printable.left() - paper.left();
  const int marginTop = printable.top() - paper.top();
  const int marginBottom = paper.bottom() - printable.bottom();
  const int ppiX = printer.logicalDpiX(), ppiY = printer.logicalDpiY();
  // The margin is 0.8 inch minus 0.8 of the printer's own margin, measured from the printable
  // edge. With 600 dpi and a 100-pixel margin this gives 0.8 × 500 = 400. It is clamped at 0.
  const int left = std::max(0, static_cast<int>(0.8 * (ppiX - marginLeft)));
  const int top = std::max(0, static_cast<int>(0.8 * (ppiY - marginTop)));

  painter.setFont(QFont(QStringLiteral("Courier New"), 8));
  const QFontMetrics fm = painter.fontMetrics();
  const int lineHeight = fm.height();
  // The lowest position allows for 0.8 inch and the paper's bottom margin, and leaves room for one
  // whole line.
  const int lowest = static_cast<int>(printable.height() - 0.8 * ppiY - marginBottom - fm.height());

  int page = 0;
  auto header = [&] {
    ++page;
    const QString h = fileName + "  -  Page " + QString::number(page);
    // The header is right-aligned to end the same distance from the printable right edge as the
    // text begins from the left, with its top at 0.3 of the top margin.
    painter.drawText(QPoint(printable.width() - left - fm.horizontalAdvance(h), static_cast<int>(0.3 * top) + fm.ascent()), h);
  };
  header();
  int y = top;
  int onPage = 0;
  size_t start = 0;
  // Using <= prints an empty last line after a final CR LF, and one empty line for empty text.
  // Once end reaches the size, start becomes size + 2 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // A page always takes at least one line, so a page too small for any
    // line still lets the printout end.
    if (y > lowest && onPage > 0) {
      printer.newPage();
      header();
      y = top;
      onPage = 0;
    }
    painter.drawText(QPoint(left, y + fm.ascent()), fromWindows1252(std::string_view(text).substr(start, end - start)));
    y += lineHeight;
    ++onPage;
    // Skipping two bytes assumes a CR LF pair. A lone CR or LF stays inside the line that is
    // drawn.
    start = end + 2;
  }
  painter.end();
  return page;
}

void StudioFrame::print() {
  EditorWindow* w = activeEditor();
  if (!w || !w->editor()->core()) return;
  const QString name = w->fileName().trimmed();
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName("Vespra Studio - " + name);
  lastPrintedPages_ = 0;
  if (!prompts_->choosePrinter(this, printer)) return;
  lastPrintedPages_ = printSource(printer, name, w->editor()->text(false));
}

}  // namespace vespra::studio
