// Scrolling a 100,000-line file page by page in the editor widget and in
// Qt's own QPlainTextEdit, each scroll followed by a real paint of the
// viewport (offscreen platform).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <filesystem>

#include "editor_widget.h"
#include "sample_text.h"

namespace {

constexpr int kLines = 100000;

// Shows the area at a fixed size and lets pending events run, so layout and the first paint are
// done before timing starts.
void pageThrough(benchmark::State& state, QAbstractScrollArea& area) {
  area.resize(1024, 768);
  area.show();
  QApplication::processEvents();
  // Offscreen target matching the viewport; render() paints the viewport into it on every
  // iteration.
  QImage image(area.viewport()->size(), QImage::Format_RGB32);
  QScrollBar* bar = area.verticalScrollBar();
  int64_t pages = 0;
  for (auto _ : state) {
    // At the bottom the bar jumps back to the top, so iterations can outnumber the pages in the
    // file.
    if (bar->value() >= bar->maximum())
      bar->triggerAction(QAbstractSlider::SliderToMinimum);
    else
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    area.viewport()->render(&image);
    ++pages;
  }
  state.counters["pages"] = static_cast<double>(pages);
}

void BM_ScrollPageEditorWidget(benchmark::State& state) {
  vespra::studio::EditorWidget widget;
  const std::string path = vespra::bench::writeSample(kLines);
  widget.send(vespra::editor::EDM_LOADFILE, reinterpret_cast<intptr_t>(path.c_str()), 0);
  // The file is removed right after the load message, so the widget must have read it by then.
  std::filesystem::remove(path);
  pageThrough(state, widget);
}
BENCHMARK(BM_ScrollPageEditorWidget)->Unit(benchmark::kMicrosecond);

void BM_ScrollPageQPlainTextEdit(benchmark::State& state) {
  QPlainTextEdit edit;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(12);
  edit.setFont(font);
  // No wrapping, so each source line is one visual line, as in the editor widget.
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  edit.setPlainText(QString::fromLatin1(vespra::bench::sampleScript(kLines)));
  pageThrough(state, edit);
}
BENCHMARK(BM_ScrollPageQPlainTextEdit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, because that is when the platform is chosen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // QApplication has already removed its own options from argc and argv, leaving the rest for the
  // benchmark library.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
