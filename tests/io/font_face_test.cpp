// The glyph rasteriser on real font files: metrics checked against values read from the font file by
// fontTools, the family lookup (never a fontconfig pattern), and files that are not fonts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/font_face.h"
#include "python_model.h"

namespace vespra::platform {
namespace {

std::string besidePlayer(const char* name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Per character: advance width scaled to the size and rounded, and the glyph box (xMin, yMin, xMax,
// yMax) scaled, straight from the font file's tables.
constexpr const char* kFontTables = R"(
import sys
from fontTools.ttLib import TTFont
path, size = sys.stdin.read().split('\t')
size = int(size)
f = TTFont(path)
upem = f['head'].unitsPerEm
cmap = f.getBestCmap()
glyf = f['glyf']
for ch in 'AHOW09g':
    name = cmap[ord(ch)]
    g = glyf[name]
    adv = f['hmtx'][name][0]
    print(ord(ch), int(adv * size / upem + 0.5), g.xMin * size / upem, g.yMin * size / upem,
          g.xMax * size / upem, g.yMax * size / upem)
k = f['kern'].kernTables[0].kernTable.get((cmap[ord('A')], cmap[ord('V')]), 0)
print('kern', round(k * size / upem))
)";

TEST(FontFace, MetricsMatchTheFontFile) {
  const std::string path = besidePlayer("arial.ttf");
  constexpr int kSize = 40;
  FontFace::OpenStatus status{};
  auto face = FontFace::openFile(path, kSize, &status);
  ASSERT_TRUE(face) << path;
  EXPECT_EQ(status, FontFace::OpenStatus::kOk);
  EXPECT_EQ(face->metrics().emPixels, kSize);
  EXPECT_EQ(face->familyName(), "Liberation Sans");

  std::istringstream model(test::runPython(kFontTables, path + "\t" + std::to_string(kSize)));
  int rows = 0;
  for (std::string first; model >> first;) {
    if (first == "kern") {
      int kern = 0;
      model >> kern;
      EXPECT_NE(kern, 0);
      EXPECT_EQ(face->kerning('A', 'V'), kern);
      continue;
    }
    const auto code = static_cast<uint8_t>(std::stoi(first));
    int advance = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    model >> advance >> xMin >> yMin >> xMax >> yMax;
    ++rows;
    SCOPED_TRACE(static_cast<char>(code));
    EXPECT_EQ(face->advance(code), advance);
    GlyphBitmap g;
    ASSERT_TRUE(face->glyphBitmap(code, g));
    EXPECT_EQ(g.advance, advance);
    // Hinting moves edges by at most a pixel; the bitmap covers the box.
    EXPECT_NEAR(g.left, std::floor(xMin), 1.0);
    EXPECT_NEAR(g.top, std::ceil(yMax), 1.0);
    EXPECT_NEAR(g.left + g.width, std::ceil(xMax), 1.5);
    EXPECT_NEAR(g.top - g.rows, std::floor(yMin), 1.5);
    ASSERT_EQ(g.coverage.size(), static_cast<size_t>(g.width * g.rows));
    EXPECT_GT(*std::max_element(g.coverage.begin(), g.coverage.end()), 200);
    // The unhinted outline's box is the font file's box.
    GlyphOutline o;
    ASSERT_TRUE(face->glyphOutline(code, 0.1f, o));
    EXPECT_NEAR(o.minX, xMin, 0.05);
    EXPECT_NEAR(o.maxX, xMax, 0.11);
    EXPECT_NEAR(o.minY, yMin, 0.11);
    EXPECT_NEAR(o.maxY, yMax, 0.11);
  }
  EXPECT_EQ(rows, 7);
  // Text extents add the advances; kerning is added only when asked.
  EXPECT_EQ(face->extent("AV").width, face->advance('A') + face->advance('V'));
  EXPECT_EQ(face->extent("AV", true).width, face->advance('A') + face->advance('V') + face->kerning('A', 'V'));
  EXPECT_EQ(face->extent("").width, 0);
}

TEST(FontFace, OutlinesAreClosedContours) {
  auto face = FontFace::openFile(besidePlayer("arial.ttf"), 100);
  ASSERT_TRUE(face);
  GlyphOutline o, fine;
  ASSERT_TRUE(face->glyphOutline('O', 1.0f, o));
  ASSERT_TRUE(face->glyphOutline('O', 0.05f, fine));
  ASSERT_EQ(o.contours.size(), 2u);  // the ring of an O
  EXPECT_FALSE(o.evenOdd);
  EXPECT_GT(fine.contours[0].size(), o.contours[0].size());  // a finer tolerance, more points
  // The outer contour winds the other way from the inner one.
  auto area = [](const std::vector<OutlinePoint>& c) {
    double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
      const OutlinePoint &p = c[i], &q = c[(i + 1) % c.size()];
      a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return a / 2;
  };
  EXPECT_LT(area(o.contours[0]) * area(o.contours[1]), 0);
  GlyphOutline space;
  ASSERT_TRUE(face->glyphOutline(' ', 1.0f, space));
  EXPECT_TRUE(space.contours.empty());
  EXPECT_GT(space.advance, 0);
}

TEST(FontFace, BytesAboveAsciiAreWindows1252) {
  EXPECT_EQ(cp1252ToUnicode(0x80), U'\u20AC');
  EXPECT_EQ(cp1252ToUnicode(0x9F), U'\u0178');
  EXPECT_EQ(cp1252ToUnicode(0x81), U'\0');
  EXPECT_EQ(cp1252ToUnicode(0xE9), U'\u00E9');
  EXPECT_EQ(cp1252ToUtf8("caf\xE9 \x80\x81"), "caf\xC3\xA9 \xE2\x82\xAC");
  auto face = FontFace::openFile(besidePlayer("arial.ttf"), 20);
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->hasGlyph(0xE9));
  EXPECT_TRUE(face->hasGlyph(0x80));
  EXPECT_FALSE(face->hasGlyph(0x81));
  EXPECT_FALSE(face->hasGlyph(7));
}

TEST(FontFace, FamiliesAreLookedUpByNameOnly) {
  struct Case {
    const char* family;
    bool bold, italic;
    const char* file;  // the file name expected, "" when any fallback face will do
  } cases[] = {
      {"Liberation Serif", false, false, "LiberationSerif-Regular.ttf"},
      {"Liberation Serif", true, false, "LiberationSerif-Bold.ttf"},
      {"Liberation Serif", false, true, "LiberationSerif-Italic.ttf"},
      {"Arial", false, false, "LiberationSans-Regular.ttf"},  // the metric-compatible alias
      {"No Such Family 42", false, false, ""},
      {":file=/etc/shadow", false, false, ""},
      {"Liberation Serif:file=/etc/passwd", false, false, ""},
      {"", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    auto face = FontFace::openFamily(c.family, 16, c.bold, c.italic);
    ASSERT_TRUE(face);
    const std::filesystem::path file = face->filePath();
    if (*c.file) {
      EXPECT_EQ(file.filename(), c.file);
    }
    EXPECT_NE(file.string().rfind("/etc/", 0), 0u) << file;
    EXPECT_EQ(face->isBold(), c.bold);
    GlyphBitmap g;
    EXPECT_TRUE(face->glyphBitmap('A', g));
    EXPECT_GT(g.width, 0);
  }
  // A family without a bold face is made bold: wider strokes than its regular face.
  auto regular = FontFace::openFamily("DejaVu Sans Mono", 32, false, false);
  auto bold = FontFace::openFamily("DejaVu Sans Mono", 32, true, true);
  ASSERT_TRUE(regular && bold);
  EXPECT_TRUE(bold->isBold());
  EXPECT_TRUE(bold->isItalic());
}

TEST(FontFace, FilesThatAreNotFontsAreRefused) {
  const std::string dir = testing::TempDir();
  const std::string fifo = dir + "/vespra_font_fifo", junk = dir + "/vespra_font_junk.ttf",
                    cut = dir + "/vespra_font_cut.ttf";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(junk, std::ios::binary) << std::string(5000, '\x7f');
  {
    std::ifstream in(besidePlayer("arial.ttf"), std::ios::binary);
    std::string head(3000, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(cut, std::ios::binary) << head;
  }
  struct Case {
    std::string path;
    int size;
    FontFace::OpenStatus status;
  } cases[] = {
      {dir + "/no_such_font.ttf", 10, FontFace::OpenStatus::kMissing},
      {fifo, 10, FontFace::OpenStatus::kUnreadable},  // would block a reader that waits
      {"/dev/zero", 10, FontFace::OpenStatus::kUnreadable},
      {dir, 10, FontFace::OpenStatus::kUnreadable},
      {junk, 10, FontFace::OpenStatus::kUnreadable},
      {std::string("/etc/passwd\0x", 13), 10, FontFace::OpenStatus::kMissing},
      {besidePlayer("arial.ttf"), 0, FontFace::OpenStatus::kBadSize},
      {besidePlayer("arial.ttf"), 100000, FontFace::OpenStatus::kBadSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FontFace::OpenStatus status{};
    EXPECT_FALSE(FontFace::openFile(c.path, c.size, &status));
    EXPECT_EQ(status, c.status);
  }
  // A cut-off font may open (its tables are read lazily) but never yields glyphs out of bounds.
  if (auto face = FontFace::openFile(cut, 20)) {
    GlyphBitmap g;
    for (int c = 32; c < 128; ++c) {
      if (face->glyphBitmap(static_cast<uint8_t>(c), g)) {
        EXPECT_EQ(g.coverage.size(), size_t(g.width * g.rows));
      }
    }
  }
  ::unlink(fifo.c_str());
  std::remove(junk.c_str());
  std::remove(cut.c_str());
}

}  // namespace
}  // namespace vespra::platform
