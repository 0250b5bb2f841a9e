// The editor core's paint planning on a 100,000-line script: the re-plan
// after a keystroke at the top, and scrolling through the file page by page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "editor.h"
#include "sample_text.h"

namespace {

using namespace vespra::editor;

// A host that does nothing: only the core's own work is measured.
class NullHost : public EditorHost {
 public:
  intptr_t window() const override { return 1; }
  int controlId() const override { return 2050; }
  void invalidate(bool) override {}
  void setScrollBar(ScrollBar, int, int, int, int) override {}
  void createCaret(int, int) override {}
  void showCaret() override {}
  void hideCaret() override {}
  void destroyCaret() override {}
  void placeCaret(int, int) override {}
  void takeFocus() override {}
  void setTextCursor(TextCursor) override {}
  void setTimer(int, int) override {}
  void killTimer(int) override {}
  bool setClipboardText(std::string_view) override { return true; }
  std::optional<std::string> clipboardText() override { return std::string(); }
  void beep() override {}
  intptr_t sendParent(uint32_t, intptr_t, intptr_t) override { return 0; }
  intptr_t notifyParent(int) override { return 0; }
  intptr_t defaultMessage(uint32_t, intptr_t, intptr_t) override { return 0; }
  bool isKeyHeld(HeldKey) const override { return false; }
  bool isLockOn(LockKey) const override { return false; }
  int scrollBarWidth() const override { return 16; }
  Colour systemColour(SystemColour) const override { return 0xFFFFFF; }
  intptr_t createFonts(std::string_view, int) override { return 1; }
  std::optional<FontMetrics> fontMetrics(intptr_t) const override { return FontMetrics{8, 16}; }
  void showLineTip(std::string_view, int, int) override {}
  void destroyLineTip() override {}
};

constexpr int kLines = 100000;
constexpr int kWidth = 1280, kHeight = 1024;  // 150 columns, 63 lines of 8 x 16

struct Loaded {
  NullHost host;
  std::unique_ptr<Editor> editor;
  explicit Loaded(int lines) {
    editor = Editor::create(host);
    editor->setFont("Fixedsys", 9);
    editor->send(WM_SIZE, 0, kWidth | (kHeight << 16));
    const std::string path = vespra::bench::writeSample(lines);
    editor->send(EDM_LOADFILE, reinterpret_cast<intptr_t>(path.c_str()), 0);
    std::filesystem::remove(path);
    editor->paint(kWidth, kHeight, false);
  }
};

// A character typed at the top of the file and the paint that shows it,
// then Backspace and its paint: two keystrokes per iteration.
void BM_KeystrokeReplan(benchmark::State& state) {
  Loaded l(kLines);
  Editor& e = *l.editor;
  for (auto _ : state) {
    e.send(WM_CHAR, 'a');
    benchmark::DoNotOptimize(e.paint(kWidth, kHeight, true).ops.size());
    e.send(WM_KEYDOWN, VK_BACK);
    benchmark::DoNotOptimize(e.paint(kWidth, kHeight, true).ops.size());
  }
  state.SetItemsProcessed(2 * state.iterations());
  state.counters["lines"] = static_cast<double>(e.send(EDM_GETLINECOUNT));
}
BENCHMARK(BM_KeystrokeReplan)->Unit(benchmark::kMicrosecond);

// Enter at the top of the file, then Backspace joining the lines again.
void BM_LineBreakAtTop(benchmark::State& state) {
  Loaded l(kLines);
  Editor& e = *l.editor;
  e.send(EDM_SETAUTOINDENT, 0);
  for (auto _ : state) {
    e.send(WM_CHAR, 13);
    e.send(WM_KEYDOWN, VK_BACK);
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_LineBreakAtTop)->Unit(benchmark::kMicrosecond);

// Replace-all of a common word (36,000 matches), its undo, and the same
// replacement in a plain loop over a std::string.
constexpr const char* kWord = "count";
constexpr const char* kOther = "tally";

void BM_ReplaceAll(benchmark::State& state) {
  Loaded l(kLines);
  Editor& e = *l.editor;
  int64_t matches = 0;
  for (auto _ : state) {
    matches = e.replaceAll(kWord, kOther, true, false);
    state.PauseTiming();
    e.send(EDM_UNDO);
    state.ResumeTiming();
  }
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond);

void BM_UndoReplaceAll(benchmark::State& state) {
  Loaded l(kLines);
  Editor& e = *l.editor;
  for (auto _ : state) {
    state.PauseTiming();
    e.replaceAll(kWord, kOther, true, false);
    state.ResumeTiming();
    e.send(EDM_UNDO);
  }
}
BENCHMARK(BM_UndoReplaceAll)->Unit(benchmark::kMillisecond);

void BM_ReplacePlainLoop(benchmark::State& state) {
  std::string text = vespra::bench::sampleScript(kLines);
  for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 2)) text.replace(i, 1, "\r\n");
  const std::string_view word = kWord, other = kOther;
  int64_t matches = 0;
  for (auto _ : state) {
    std::string out;
    out.reserve(text.size());
    matches = 0;
    size_t from = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, from)) {
      out.append(text, from, at - from);
      out.append(other);
      from = at + word.size();
      ++matches;
    }
    out.append(text, from);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_ReplacePlainLoop)->Unit(benchmark::kMillisecond);

// One page down and its full paint plan; back to the top at the end.
void BM_ScrollPagePlan(benchmark::State& state) {
  Loaded l(kLines);
  Editor& e = *l.editor;
  const intptr_t bottom = e.send(EDM_GETLINECOUNT) - e.send(EDM_GETVISIBLELINES);
  for (auto _ : state) {
    e.send(WM_VSCROLL, e.send(EDM_GETFIRSTVISIBLELINE) >= bottom ? SB_TOP : SB_PAGEDOWN);
    benchmark::DoNotOptimize(e.paint(kWidth, kHeight, true).ops.size());
  }
}
BENCHMARK(BM_ScrollPagePlan)->Unit(benchmark::kMicrosecond);

}  // namespace
