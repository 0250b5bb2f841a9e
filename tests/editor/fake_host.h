// A recording host for the editor core: every call the core makes on its
// window is logged as one short line, so tests can compare whole sequences.
// Metrics are fixed: 8 x 16 pixel cells and 16-pixel scroll bars.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor_host.h"

namespace vespra::editor::testing {

// Each override logs one line in a fixed format, such as "caret at x,y" or "parent msg w l".
// Answers come from the public fields, which a test sets before sending a message and then checks
// with take().
class FakeHost : public EditorHost {
 public:
  // Fixed handles returned to the core; kFont is the only handle fontMetrics answers for, so only
  // fonts made through createFonts have metrics.
  static constexpr intptr_t kWindow = 0x5150;
  static constexpr intptr_t kFont = 0xF0;
  static constexpr int kId = 2050;

  // Calls in the order made; cleared by take() and by the fixture after make() and load().
  std::vector<std::string> log;
  // nullopt means nothing has been copied yet; tests compare against it directly.
  std::optional<std::string> clipboard;
  // When false, setClipboardText still logs "clipboard set" but returns false and keeps the old
  // contents, and clipboardText returns nullopt.
  bool clipboardOpens = true;
  // Read by isKeyHeld; keys() sets them for one key and resets them afterwards.
  bool shift = false, ctrl = false;
  bool capsLock = false, numLock = true, scrollLock = false;
  // Returned from every notifyParent call, so a test can check that the core hands the parent's
  // answer back.
  intptr_t notifyAnswer = 0;

  // Only the lines starting with one of the prefixes, to keep tables short.
  std::vector<std::string> take(std::initializer_list<std::string_view> prefixes = {}) {
    std::vector<std::string> out;
    for (auto& line : log) {
      bool keep = prefixes.size() == 0;
      for (auto p : prefixes) keep = keep || line.rfind(p, 0) == 0;
      if (keep) out.push_back(line);
    }
    log.clear();
    return out;
  }

  intptr_t window() const override { return kWindow; }
  int controlId() const override { return kId; }
  void invalidate(bool now) override { add(now ? "paint now" : "invalidate"); }
  void setScrollBar(ScrollBar bar, int min, int max, int page, int pos) override {
    add(std::string(bar == ScrollBar::Vertical ? "vbar " : "hbar ") + n(min) + ".." + n(max) + " page " + n(page) +
        " pos " + n(pos));
  }
  void createCaret(int w, int h) override { add("caret create " + n(w) + "x" + n(h)); }
  void showCaret() override { add("caret show"); }
  void hideCaret() override { add("caret hide"); }
  void destroyCaret() override { add("caret destroy"); }
  void placeCaret(int x, int y) override { add("caret at " + n(x) + "," + n(y)); }
  void takeFocus() override { add("focus"); }
  void setTextCursor(TextCursor c) override {
    add(c == TextCursor::Arrow ? "cursor arrow" : c == TextCursor::IBeam ? "cursor ibeam" : "cursor gutter");
  }
  void setTimer(int id, int ms) override { add("timer " + n(id) + " " + n(ms)); }
  void killTimer(int id) override { add("kill timer " + n(id)); }
  bool setClipboardText(std::string_view bytes) override {
    add("clipboard set");
    if (!clipboardOpens) return false;
    clipboard = std::string(bytes);
    return true;
  }
  std::optional<std::string> clipboardText() override {
    if (!clipboardOpens) return std::nullopt;
    return clipboard;
  }
  void beep() override { add("beep"); }
  intptr_t sendParent(uint32_t msg, intptr_t w, intptr_t l) override {
    add("parent " + n(msg) + " " + n(w) + " " + n(l));
    return 0;
  }
  intptr_t notifyParent(int code) override {
    add("notify " + n(code));
    return notifyAnswer;
  }
  intptr_t defaultMessage(uint32_t msg, intptr_t, intptr_t) override {
    add("default " + n(msg));
    return 0;
  }
  // Any key other than Shift reports the ctrl flag.
  bool isKeyHeld(HeldKey k) const override { return k == HeldKey::Shift ? shift : ctrl; }
  bool isLockOn(LockKey k) const override {
    return k == LockKey::CapsLock ? capsLock : k == LockKey::NumLock ? numLock : scrollLock;
  }
  int scrollBarWidth() const override { return 16; }
  // Every colour other than Window and WindowText answers 0xC0C0C0; the default grid colour in
  // MessagesTest comes from here.
  Colour systemColour(SystemColour c) const override {
    return c == SystemColour::Window ? 0xFFFFFF : c == SystemColour::WindowText ? 0x000000 : 0xC0C0C0;
  }
  intptr_t createFonts(std::string_view face, int points) override {
    add("fonts " + std::string(face) + " " + n(points));
    return kFont;
  }
  // 8 x 16 cells; with 16-pixel scroll bars, the fixture's client size gives 40 columns and 10
  // lines.
  std::optional<FontMetrics> fontMetrics(intptr_t font) const override {
    if (font != kFont) return std::nullopt;
    return FontMetrics{8, 16};
  }
  void showLineTip(std::string_view text, int x, int y) override {
    add("tip \"" + std::string(text) + "\" at " + n(x) + "," + n(y));
  }
  void destroyLineTip() override { add("tip gone"); }

 private:
  template <typename T>
  static std::string n(T v) { return std::to_string(v); }
  void add(std::string s) { log.push_back(std::move(s)); }
};

}  // namespace vespra::editor::testing
