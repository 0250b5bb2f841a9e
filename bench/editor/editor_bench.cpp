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

// A character typed at the top of the file, then the paint that shows it.
void BM_KeystrokeReplan(benchmark::State& state) {
  Loaded l(kLines);
  Editor& e = *l.editor;
  const char* letters[] = {"a", "b"};
  int i = 0;
  for (auto _ : state) {
    // Typed over the first character (the core's typing path lands later).
    e.send(EDM_SETSEL, 0, 1);
    e.send(EDM_REPLACESEL, reinterpret_cast<intptr_t>(letters[i++ & 1]), 0);
    benchmark::DoNotOptimize(e.paint(kWidth, kHeight, true).ops.size());
  }
  state.counters["lines"] = e.send(EDM_GETLINECOUNT);
}
BENCHMARK(BM_KeystrokeReplan)->Unit(benchmark::kMicrosecond);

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
