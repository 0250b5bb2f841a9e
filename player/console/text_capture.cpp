#include "console/text_capture.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include "console/textmap.h"
#include "graphics/capture.h"

namespace vespra {
namespace {

// Windows-1252 at 0x80..0x9F; the five codes it leaves undefined keep their own value.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string& out, uint32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

std::string textScreen(const TextmapState& t) {
  std::string out;
  out.reserve(static_cast<size_t>(t.columns + 1) * static_cast<size_t>(t.rows));
  for (int32_t y = 0; y < t.rows; ++y) {
    for (const unsigned char b : t.rowText(y)) appendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
    out += '\n';
  }
  return out;
}

void captureTextScreen(const TextmapState& t, int64_t frame) {
  const CaptureSettings& s = captureSettings();
  if (s.directory.empty() || !s.frames.count(frame)) return;
  std::string name = captureFileName(frame);
  name.replace(name.size() - 3, 3, "txt");
  const std::string path = (std::filesystem::path(s.directory) / name).string();
  if (!writeCaptureFile(path, textScreen(t))) {
    std::fprintf(stderr, "Vespra Player: cannot write the captured text %s\n", path.c_str());
    std::fflush(stderr);
  }
}

}  // namespace vespra
