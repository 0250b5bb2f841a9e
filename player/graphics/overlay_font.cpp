// The debug overlay's font: 96 bitmap display lists (characters 32..127) of a small sans face,
// rasterised once with FreeType and kept until the process ends.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "graphics/frame.h"
#include "graphics/gl.h"

namespace vespra {

namespace {

// Characters 32..127; drawOverlayText drops any byte outside this range.
constexpr int kFirst = 32, kCount = 96;
constexpr int kPixelSize = 10;

std::vector<std::string> candidateFaces() {
  std::vector<std::string> faces;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An arial.ttf beside the running executable is tried first, then two system paths. The first is
  // skipped when /proc/self/exe can't be read.
  if (!ec) faces.push_back((exe.parent_path() / "arial.ttf").string());
  faces.push_back("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
  faces.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return faces;
}

// The first list of the 96, or 0 when no face could be read (the overlay then shows no text).
GLuint overlayLists() {
  // The lambda runs once, on the first call, under whatever GL context is current then. A result
  // of 0 is cached like any other, so a failed first attempt is not retried.
  static GLuint base = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib)) return GLuint{0};
    FT_Face face = nullptr;
    for (const std::string& path : candidateFaces())
      if (!FT_New_Face(lib, path.c_str(), 0, &face)) break;
    GLuint lists = 0;
    // Lists are made only when a face opened and accepted the 10-pixel size; otherwise 0 is
    // returned and cached.
    if (face && !FT_Set_Pixel_Sizes(face, 0, kPixelSize)) lists = glGenLists(kCount);
    if (lists) {
      // Glyph rows are packed with no padding, so glBitmap must read them with byte alignment;
      // this pixel-store setting is not restored.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      for (int c = 0; c < kCount; ++c) {
        glNewList(lists + static_cast<GLuint>(c), GL_COMPILE);
        // A character FreeType can't load still gets an empty list, so every code in the range
        // calls a valid list.
        if (!FT_Load_Char(face, static_cast<FT_ULong>(kFirst + c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) {
          const FT_Bitmap& b = face->glyph->bitmap;
          // Mono bitmaps hold 8 pixels per byte: width 6 gives 1 byte per row, width 9 gives 2.
          const int rowBytes = (static_cast<int>(b.width) + 7) / 8;
          // The extra byte keeps the buffer non-empty for glyphs with no rows, such as the space.
          std::vector<GLubyte> bits(static_cast<size_t>(rowBytes) * b.rows + 1, 0);
          // Source rows are read at y * pitch, since FreeType's pitch can exceed rowBytes.
          for (unsigned y = 0; y < b.rows; ++y)  // GL bitmaps run bottom up
            for (int x = 0; x < rowBytes; ++x)
              bits[static_cast<size_t>((b.rows - 1 - y) * rowBytes + x)] = b.buffer[y * b.pitch + x];
          // The origin offsets put the glyph's baseline at the raster position: rows 7 with
          // bitmap_top 7 gives yorig 0. The advance is 26.6 fixed point, shifted right by 6 to
          // whole pixels, and moves the raster position on for the next character.
          glBitmap(static_cast<GLsizei>(b.width), static_cast<GLsizei>(b.rows),
                   static_cast<float>(-face->glyph->bitmap_left),
                   static_cast<float>(static_cast<int>(b.rows) - face->glyph->bitmap_top),
                   static_cast<float>(face->glyph->advance.x >> 6), 0, bits.data());
        }
        glEndList();
      }
    }
    // The faces are freed here; glBitmap compiled in GL_COMPILE mode keeps its own copy of the
    // bits.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return lists;
  }();
  return base;
}

}  // namespace

void drawOverlayText(int32_t x, int32_t baselineY, const char* text) {
  const GLuint base = overlayLists();
  if (!base) return;
  glRasterPos2i(x, baselineY);
  std::vector<GLubyte> codes;
  for (const char* p = text; *p; ++p) {
    const int c = static_cast<unsigned char>(*p);
    if (c >= kFirst && c < kFirst + kCount) codes.push_back(static_cast<GLubyte>(c - kFirst));
  }
  // Each code c - 32 is offset by base, so it calls list base + c - 32. The base is put back to 0
  // so later glCallLists calls are not shifted.
  glListBase(base);
  glCallLists(static_cast<GLsizei>(codes.size()), GL_UNSIGNED_BYTE, codes.data());
  glListBase(0);
}

}  // namespace vespra
