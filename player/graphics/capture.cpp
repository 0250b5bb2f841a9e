/*
 * Implements headless frame capture. Settings come from the environment once; beforeSwap advances
 * a frame counter, reads the back buffer for listed frames, encodes it as a PNG with zlib and
 * writes it through a .part file that is then renamed. afterSwap queues a window close request
 * when the counter reaches the exit frame. Both must run around every swap, beforeSwap first,
 * because afterSwap compares the counter that beforeSwap advanced.
 */
#include "graphics/capture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "graphics/gl.h"
#include "platform/gl_window.h"

namespace vespra {

namespace {

// Swaps counted so far, shared by beforeSwap, afterSwap and framesSwapped; it starts at 0, so the
// first frame is numbered 1.
int64_t gFrames = 0;

// Returns 0 for empty text, any non-digit (a sign included) or more than 15 digits, which keeps v
// within int64; " 42 " gives 42, "4a" gives 0, and "0" also gives 0, which callers treat as no
// value.
int64_t positiveNumber(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty() || t.size() > 15) return 0;
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Writes big-endian, as PNG needs: 0x01020304 becomes the bytes 01 02 03 04.
void put32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// The length counts only the data, while the CRC covers the type together with the data.
void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

// "1, 5,x,,10" gives {1, 5, 10}: bad and empty entries are skipped, and duplicates merge in the
// set.
std::set<int64_t> parseFrameList(std::string_view text) {
  std::set<int64_t> frames;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    if (const int64_t n = positiveNumber(text.substr(0, comma))) frames.insert(n);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return frames;
}

const CaptureSettings& captureSettings() {
  // A function-local static is initialised once, so environment changes after first use are
  // ignored.
  static const CaptureSettings settings = [] {
    CaptureSettings s;
    if (const char* dir = std::getenv("VESPRA_CAPTURE")) s.directory = dir;
    if (const char* list = std::getenv("VESPRA_CAPTURE_FRAMES")) s.frames = parseFrameList(list);
    // A value that is not a positive number gives 0, meaning never exit.
    if (const char* exit = std::getenv("VESPRA_EXIT_AFTER_FRAME")) s.exitAfterFrame = positiveNumber(exit);
    return s;
  }();
  return settings;
}

std::string captureFileName(int64_t frame) {
  char name[40];
  // Six zero-padded digits; larger frame numbers simply make the name longer.
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(frame));
  return name;
}

bool writePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
  // The buffer must hold exactly width * height * 4 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return false;
  const size_t row = static_cast<size_t>(width) * 4;
  std::string raw;
  raw.reserve((row + 1) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    // Each PNG row starts with its filter byte.
    raw += '\0';  // filter: none
    raw.append(reinterpret_cast<const char*>(rgba.data()) + row * static_cast<size_t>(y), row);
  }
  // compressBound gives the worst-case size; compress2 then lowers packedSize to the real length,
  // which the resize keeps.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;
  packed.resize(packedSize);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter set, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});

  return writeCaptureFile(path, png);
}

bool writeCaptureFile(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  // An error here is not checked on its own; an unusable directory shows up as the open below
  // failing.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const std::string partial = path + ".part";
  {
    // The inner scope closes the stream, which flushes it, before the rename.
    std::ofstream f(partial, std::ios::binary | std::ios::trunc);
    if (!f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  std::filesystem::rename(partial, path, ec);
  if (ec) std::filesystem::remove(partial, ec);
  return !ec;
}

int64_t framesSwapped() { return gFrames; }

void beforeSwap(int32_t width, int32_t height) {
  // The counter advances even when nothing is captured, so numbers count every swap.
  const int64_t frame = ++gFrames;
  const CaptureSettings& s = captureSettings();
  if (s.directory.empty() || !s.frames.count(frame) || width <= 0 || height <= 0) return;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  // Pack alignment 1 keeps rows tight, matching the width * 4 buffer size for any width.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The back buffer is read because this runs before the swap shows it.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL's rows run bottom up; the file's top down.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> flipped(pixels.size());
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)), row,
                flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
  std::error_code ec;
  std::filesystem::create_directories(s.directory, ec);
  const std::string path = (std::filesystem::path(s.directory) / captureFileName(frame)).string();
  // A failed write is only reported; the frame loop goes on.
  if (!writePng(path, width, height, flipped)) {
    std::fprintf(stderr, "Vespra Player: cannot write the captured frame %s\n", path.c_str());
    std::fflush(stderr);
  }
}

void afterSwap() {
  const int64_t exitAfter = captureSettings().exitAfterFrame;
  // Equality means the request is queued once, on exactly that frame; 0 disables it.
  if (exitAfter && gFrames == exitAfter) platform::queueScreenCloseRequest();
}

}  // namespace vespra
