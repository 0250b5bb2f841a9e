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

  FakeHost host;
  std::unique_ptr<Editor> editor;
};

}  // namespace vespra::editor::testing
