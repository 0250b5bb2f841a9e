// Shared set-up: an editor on the fake host with a font and a client area
// of exactly 40 visible columns and 10 visible lines, and text loaded
// through real files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "editor.h"
#include "fake_host.h"

namespace vespra::editor::testing {

inline std::filesystem::path fixturePath(const std::string& name) {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
}

inline std::filesystem::path writeTemp(const std::string& name, const std::string& bytes) {
  // One folder per process: CTest runs tests of this program side by side.
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("vespra_editor_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

inline intptr_t ptr(const char* s) { return reinterpret_cast<intptr_t>(s); }

// Width 16 + 41 x 8 gives 40 columns; height 16 + 9 x 16 gives 10 lines.
inline constexpr intptr_t kClientSize = (16 + 41 * 8) | ((16 + 9 * 16) << 16);

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override { make(kMaxTextLength); }

  void make(uint32_t maxLength) {
    editor = Editor::create(host, maxLength);
    ASSERT_NE(editor, nullptr);
    editor->setFont("Fixedsys", 9);
    send(WM_SIZE, 0, kClientSize);
    host.log.clear();
  }

  intptr_t send(uint32_t msg, intptr_t w = 0, intptr_t l = 0) { return editor->send(msg, w, l); }

  intptr_t load(const std::string& bytes, const std::string& name = "t.txt") {
    const std::string path = writeTemp(name, bytes).string();
    const intptr_t r = send(EDM_LOADFILE, ptr(path.c_str()), 0);
    host.log.clear();
    return r;
  }

  // n lines "line0".."line<n-1>".
  void loadLines(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += (i ? "\n" : "") + std::string("line") + std::to_string(i);
    load(t);
  }

  std::string text() const { return std::string(editor->store().text()); }

  // The text with CR LF written as "\n", for readable tables.
  std::string lines() const {
    std::string t = text();
    for (size_t i = t.find("\r\n"); i != std::string::npos; i = t.find("\r\n", i)) t.replace(i, 2, "\n");
    return t;
  }

  // Keys and typing: plain characters go as WM_CHAR; {Name} is a key, with
  // S- for Shift and C- for Ctrl in front: {Left}, {S-Home}, {C-Back}, {C-a}.
  // Enter, Tab and Esc are characters, as the system sends them.
  void keys(std::string_view script) {
    for (size_t i = 0; i < script.size(); ++i) {
      if (script[i] != '{') {
        send(WM_CHAR, static_cast<unsigned char>(script[i]));
        continue;
      }
      const size_t close = script.find('}', i);
      std::string_view name = script.substr(i + 1, close - i - 1);
      i = close;
      host.shift = host.ctrl = false;
      for (;;) {
        if (name.substr(0, 2) == "S-") host.shift = true;
        else if (name.substr(0, 2) == "C-") host.ctrl = true;
        else break;
        name.remove_prefix(2);
      }
      struct Key { std::string_view name; int vk; };
      static constexpr Key kKeys[] = {
          {"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP},     {"Down", VK_DOWN}, {"Home", VK_HOME},
          {"End", VK_END},   {"PgUp", VK_PRIOR},  {"PgDn", VK_NEXT}, {"Del", VK_DELETE}, {"Back", VK_BACK},
          {"Ins", VK_INSERT}, {"F2", VK_F2},
      };
      bool sent = false;
      for (const auto& k : kKeys)
        if (k.name == name) {
          send(WM_KEYDOWN, k.vk);
          sent = true;
        }
      if (name == "Enter") send(WM_CHAR, 13), sent = true;
      if (name == "Tab") send(WM_CHAR, 9), sent = true;
      if (name == "Esc") send(WM_CHAR, 27), sent = true;
      if (!sent && name.size() == 1) send(WM_CHAR, name[0] - 'a' + 1), sent = true;  // Ctrl+letter
      EXPECT_TRUE(sent) << "unknown key " << name;
      host.shift = host.ctrl = false;
    }
  }

  // "column,line" of the caret; the selection as "column,line-column,line"
  // (anchor first), or "" when nothing is selected.
  std::string caret() const {
    const auto& s = editor->state();
    return std::to_string(s.caret.column) + "," + std::to_string(s.caret.line);
  }
  std::string selection() {
    const auto& s = editor->state();
    if (send(EDM_GETSELLENGTH) == 0) return "";
    return std::to_string(s.selStart.column) + "," + std::to_string(s.selStart.line) + "-" +
           std::to_string(s.selEnd.column) + "," + std::to_string(s.selEnd.line);
  }
  std::string undoCaption() const { return editor->undoCaption(true); }

  FakeHost host;
  std::unique_ptr<Editor> editor;
};

}  // namespace vespra::editor::testing
