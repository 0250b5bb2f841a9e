// Loading a 2048 x 2048 PNG into a texture and uploading it (the fitting to 1024 x 1024 included), the
// player's way against a plain FreeImage + GL program doing the same steps. Needs a display (run it
// under Xvfb): build/bin/native_bench --benchmark_filter=Texture
#include <benchmark/benchmark.h>

#include <FreeImage.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "graphics/gl.h"
#include "graphics/image_file.h"
#include "graphics/screen.h"

namespace {

const std::string& samplePng() {
  // Computed once per process; the PNG is generated only when it is not already in the temporary
  // directory, so later runs reuse it.
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "vespra-bench-2048.png").string();
    if (!std::filesystem::exists(p))
      std::system(("/usr/bin/convert -size 2048x2048 plasma:fractal -seed 7 PNG32:" + p + " 2>/dev/null").c_str());
    return p;
  }();
  return path;
}

void upload(const void* pixels, int w, int h, GLenum format) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Nearest filtering for minification makes the single uploaded level a complete texture without
  // mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
  // Waits until the GL work is done so that the upload counts in the iteration's time; the texture
  // is then deleted so none accumulate.
  glFinish();
  glDeleteTextures(1, &id);
}

void TextureLoadUploadPlayer(benchmark::State& state) {
  if (!vespra::ensureGl()) {
    state.SkipWithError("no GL context (run under Xvfb)");
    return;
  }
  for (auto _ : state) {
    vespra::PixelImage image;
    int32_t sw = 0, sh = 0;
    // A fresh PixelImage on each iteration, so decoding, conversion and any fitting are timed
    // every time.
    if (vespra::loadImageFile(samplePng(), vespra::ImageFit{}, &image, &sw, &sh) != vespra::ImageResult::kOk) {
      state.SkipWithError("load failed");
      return;
    }
    // Uploads with the buffer dimensions, not the width and height fields.
    upload(image.pixels.data(), image.bufWidth, image.bufHeight, GL_RGBA);
  }
}
BENCHMARK(TextureLoadUploadPlayer)->Unit(benchmark::kMillisecond);

void TextureLoadUploadPlain(benchmark::State& state) {
  if (!vespra::ensureGl()) {
    state.SkipWithError("no GL context (run under Xvfb)");
    return;
  }
  FreeImage_Initialise(FALSE);
  for (auto _ : state) {
    FIBITMAP* loaded = FreeImage_Load(FreeImage_GetFileType(samplePng().c_str(), 0), samplePng().c_str(), 0);
    FIBITMAP* as32 = FreeImage_ConvertTo32Bits(loaded);
    // Box-filtered resampling to exactly 1024 x 1024, whatever the source's proportions.
    FIBITMAP* fitted = FreeImage_Rescale(as32, 1024, 1024, FILTER_BOX);
    // FreeImage keeps 32-bit pixels in blue, green, red, alpha byte order on little-endian
    // machines, hence GL_BGRA.
    upload(FreeImage_GetBits(fitted), 1024, 1024, GL_BGRA);
    // Each intermediate bitmap is freed, newest first.
    FreeImage_Unload(fitted);
    FreeImage_Unload(as32);
    FreeImage_Unload(loaded);
  }
}
BENCHMARK(TextureLoadUploadPlain)->Unit(benchmark::kMillisecond);

}  // namespace
