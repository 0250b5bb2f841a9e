// One QApplication for the whole test program, on the offscreen platform,
// and helpers to render an editor widget and look at its cells.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "editor_widget.h"

namespace vespra::studio::testing {

inline QApplication& app() {
  static int argc = 1;
  static char name[] = "studio_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      const auto dir = std::filesystem::temp_directory_path() / ("vespra_xdg_" + std::to_string(getuid()));
      std::filesystem::create_directories(dir);
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
      qputenv("XDG_RUNTIME_DIR", dir.string().c_str());
    }
    return new QApplication(argc, argv);
  }();
  return *instance;
}

inline std::filesystem::path writeTemp(const std::string& name, const std::string& bytes) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("vespra_studio_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    widget = std::make_unique<EditorWidget>();
    widget->resize(640, 400);
    widget->show();
    QApplication::processEvents();
  }

  intptr_t send(uint32_t msg, intptr_t w = 0, intptr_t l = 0) { return widget->send(msg, w, l); }

  void load(const std::string& bytes, const std::string& name = "t.vss") {
    const std::string path = writeTemp(name, bytes).string();
    const intptr_t length = send(editor::EDM_LOADFILE, reinterpret_cast<intptr_t>(path.c_str()), 0);
    ASSERT_EQ(length, static_cast<intptr_t>(widget->text(false).size()));
  }

  QImage render() {
    QApplication::processEvents();
    return widget->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  int cw() { return static_cast<int>(send(editor::EDM_GETCHARWIDTH)); }
  int lh() { return static_cast<int>(send(editor::EDM_GETLINEHEIGHT)); }
  int originX() { return widget->core()->state().textOriginX; }
  QRect cell(int column, int row) { return QRect(originX() + column * cw(), row * lh(), cw(), lh()); }

  // Pixels within a small distance of a colour (glyph edges are smoothed).
  static int count(const QImage& image, const QRect& r, QRgb colour, int tolerance = 40) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
      for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x) {
        const QRgb p = image.pixel(x, y);
        if (std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
            std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
          ++n;
      }
    return n;
  }

  std::unique_ptr<EditorWidget> widget;
};

}  // namespace vespra::studio::testing
