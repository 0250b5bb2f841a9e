/*
 * Builds the text of a text map, one line per row with its bytes converted from Windows-1252 to
 * UTF-8, and writes it beside a captured frame's picture when the capture settings name a
 * directory and list that frame.
 */
#include "console/text_capture.h"

#include <cstdio>
#include <filesystem>

#include "console/textmap.h"
#include "graphics/capture.h"
#include "platform/font_face.h"

namespace vespra {

std::string textScreen(const TextmapState& t) {
  std::string out;
  out.reserve(static_cast<size_t>(t.columns + 1) * static_cast<size_t>(t.rows));
  for (int32_t y = 0; y < t.rows; ++y) {
    for (const unsigned char b : t.rowText(y)) {
      // The codes Windows-1252 leaves undefined (and NUL) keep their own value.
      const char32_t u = platform::cp1252ToUnicode(b);
      platform::appendUtf8(out, u ? u : b);
    }
    out += '\n';
  }
  return out;
}

void captureTextScreen(const TextmapState& t, int64_t frame) {
  const CaptureSettings& s = captureSettings();
  if (s.directory.empty() || !s.frames.count(frame)) return;
  std::string name = captureFileName(frame);
  // The picture's file name with its last three characters replaced by txt.
  name.replace(name.size() - 3, 3, "txt");
  const std::string path = (std::filesystem::path(s.directory) / name).string();
  if (!writeCaptureFile(path, textScreen(t))) {
    std::fprintf(stderr, "Vespra Player: cannot write the captured text %s\n", path.c_str());
    std::fflush(stderr);
  }
}

}  // namespace vespra
