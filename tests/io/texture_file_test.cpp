// Textures from and to image files: the fit rules, pixel-exact loads of files made by ImageMagick,
// a save round trip for every format of the save table, and hostile or missing files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/image_file.h"
#include "graphics/texture.h"
#include "platform/replace_file.h"
#include "program_harness.h"

namespace vespra {
namespace {

namespace fs = std::filesystem;
using testing::ProgramHarness;

class TextureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins the process id and the test name, so concurrent runs and different tests
    // never share a directory; remove_all first clears anything a crashed earlier run of the same
    // test left behind.
    dir_ = fs::temp_directory_path() / ("vespra-texture-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Writes raw RGBA bytes and has ImageMagick turn them into `name` (extra options before the output).
  std::string magick(const std::string& name, int w, int h, const std::vector<uint32_t>& rgba,
                     const std::string& options = "") {
    const std::string raw = path("raw.rgba");
    // The integers are written in memory order; on a little-endian host that puts the lowest byte,
    // red, first, which is the R,G,B,A order the rgba: input expects. The temporary ofstream is
    // closed at the end of this statement, before convert runs.
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(rgba.data()),
                                               static_cast<std::streamsize>(rgba.size() * 4));
    // Options sit after the raw input and before the output name, so they act as output settings
    // such as -depth 16. stderr is discarded; a nonzero exit fails the test through EXPECT_EQ, but
    // the path is still returned.
    const std::string cmd = "/usr/bin/convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                            " -depth 8 rgba:" + raw + " " + options + " " + path(name) + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path(name);
  }
  std::string magickCanvas(const std::string& name, int w, int h, const std::string& options = "") {
    // xc:red makes a solid red canvas of the given size, which loads as 0xFF0000FF: alpha in the
    // top byte, red in the lowest.
    const std::string cmd = "/usr/bin/convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                            " xc:red " + options + " " + path(name) + " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return path(name);
  }

  fs::path dir_;
};

// 4 x 3 pixels with distinct colours and alphas, top row first (colour integers: red lowest).
std::vector<uint32_t> sample() {
  std::vector<uint32_t> p;
  // Each channel moves by a fixed step per pixel and stays inside its byte for i up to 11, so all
  // twelve pixels differ. For i = 1: red 0x10, green 0xEE, blue 0x37, alpha 0xFA, giving
  // 0xFA37EE10.
  for (uint32_t i = 0; i < 12; ++i) p.push_back((0x10 * i) | (0xFF - 0x11 * i) << 8 | (0x30 + 0x07 * i) << 16 | (0xFF - 0x05 * i) << 24);
  return p;
}

// Reads only the visible pixels, top row first, through at(), skipping the buffer margin, so the
// result compares directly with sample().
std::vector<uint32_t> imagePixels(const PixelImage& img) {
  std::vector<uint32_t> out;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) out.push_back(img.at(x, y));
  return out;
}

// Each case gives the fit, the source size and the expected size. The default fit shrinks anything
// over 1024 on a side and keeps its aspect: 2048 x 1024 halves to 1024 x 512. kSquare bounds both
// sides by one ratio (300 x 200 into 100 gives 100 x 66.67, rounded to 67). kIndependent bounds
// each side alone and never enlarges (300 x 200 into 500 x 100 keeps 300).
TEST(TextureFit, SizesFollowTheRulesAndNeverReachZero) {
  struct Case {
    ImageFit fit;
    int w, h, ew, eh;
  } cases[] = {
      {{}, 300, 200, 300, 200},
      {{}, 2048, 1024, 1024, 512},
      {{}, 1024, 4096, 256, 1024},
      {{ImageFit::kSquare, 100, 100}, 300, 200, 100, 67},  // 66.67 is nearest 67
      {{ImageFit::kSquare, 100, 100}, 90, 50, 90, 50},
      {{ImageFit::kIndependent, 100, 100}, 300, 200, 100, 100},
      {{ImageFit::kIndependent, 500, 100}, 300, 200, 300, 100},
      {{}, 3000, 1, 1024, 1},  // 0.34 rounds to 0: clamped to 1
      {{}, 1, 5000, 1, 1024},
  };
  for (const Case& c : cases) {
    int w = c.w, h = c.h;
    // fitImageSize changes w and h in place, so copies are passed and the case stays intact for
    // the failure messages.
    fitImageSize(c.fit, &w, &h);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
}

TEST(TextureBuffer, BlankImageLayout) {
  // The buffer sides grow to powers of two, 300 to 512 and 200 to 256, while the image stays 300 x
  // 200; the image area is opaque black and the margin is zero.
  const PixelImage a = blankImage(300, 200);
  EXPECT_EQ(a.bufWidth, 512);
  EXPECT_EQ(a.bufHeight, 256);
  EXPECT_EQ(a.at(0, 0), 0xFF000000u);
  EXPECT_EQ(a.at(299, 199), 0xFF000000u);
  EXPECT_EQ(a.pixels[300], 0u);                 // margin right of the image
  EXPECT_EQ(a.pixels[512 * 200], 0u);           // margin above it
  EXPECT_EQ(a.index(0, 199), 0u);               // the bottom row comes first
  // 256 is already a power of two and stays; 129 rounds up to 256, not down to 128.
  const PixelImage b = blankImage(256, 129);
  EXPECT_EQ(b.bufWidth, 256);
  EXPECT_EQ(b.bufHeight, 256);
}

TEST_F(TextureFiles, LoadsFilesMadeByImageMagickPixelForPixel) {
  const std::vector<uint32_t> px = sample();
  std::vector<uint32_t> opaque = px;
  // Formats without alpha load as fully opaque, so their expected pixels are the sample with the
  // top byte forced to 0xFF.
  for (uint32_t& p : opaque) p |= 0xFF000000u;
  struct Case {
    std::string name, options;
    bool alpha;
  } cases[] = {
      {"a.png", "", true},
      {"a16.png", "-depth 16", true},  // 16 bits per channel
      {"a.bmp", "", true},             // 32-bit BMP with alpha
      {"a.tif", "", true},
      {"a.ppm", "", false},
      {"a.gif", "", false},  // palettised
  };
  for (const Case& c : cases) {
    const std::string file = magick(c.name, 4, 3, px, c.options);
    PixelImage img;
    int32_t sw = 0, sh = 0;
    // sw and sh receive the source size; with the default fit a 4 x 3 file is not resized, and its
    // buffer grows to 4 x 4.
    ASSERT_EQ(loadImageFile(file, ImageFit{}, &img, &sw, &sh), ImageResult::kOk) << c.name;
    EXPECT_EQ(sw, 4);
    EXPECT_EQ(sh, 3);
    EXPECT_EQ(img.bufWidth, 4);
    EXPECT_EQ(img.bufHeight, 4);
    if (c.name == "a.gif") {  // GIF keeps the colours but may drop or key the alpha
      // Only the low 24 bits, the colour, are compared for GIF.
      for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(imagePixels(img)[i] & 0xFFFFFF, px[i] & 0xFFFFFF) << i;
    } else {
      EXPECT_EQ(imagePixels(img), c.alpha ? px : opaque) << c.name;
    }
    // The bottom row is stored first, so stored rows 0 to 2 hold the image, and row 3, starting at
    // index 3 * 4, is margin.
    EXPECT_EQ(img.pixels[3 * 4], 0u) << "the row above the image is margin";
  }
}

TEST_F(TextureFiles, LargeImagesAreFittedWhenLoaded) {
  PixelImage img;
  int32_t sw = 0, sh = 0;
  // The load fits the 2048 x 1024 canvas to 1024 x 512 but still reports the source width 2048
  // through sw.
  ASSERT_EQ(loadImageFile(magickCanvas("big.png", 2048, 1024), ImageFit{}, &img, &sw, &sh), ImageResult::kOk);
  EXPECT_EQ(img.width, 1024);
  EXPECT_EQ(img.height, 512);
  EXPECT_EQ(sw, 2048);
  // The far corner of the fitted image is still solid red, so scaling kept the colour up to the
  // last row and column.
  EXPECT_EQ(img.at(1023, 511), 0xFF0000FFu);
  // 3000 x 1 shrinks by 1024/3000, which rounds the height to 0; the fit clamps it to 1, as in the
  // TextureFit table.
  ASSERT_EQ(loadImageFile(magickCanvas("thin.png", 3000, 1), ImageFit{}, &img, &sw, &sh), ImageResult::kOk);
  EXPECT_EQ(img.width, 1024);
  EXPECT_EQ(img.height, 1);
}

TEST_F(TextureFiles, EveryFormatOfTheSaveTableSavesAndLoadsBack) {
  // Few colours, so the palette formats are exact; grey and black-and-white images for the formats
  // that only hold those.
  PixelImage colour = blankImage(6, 5);
  PixelImage grey = blankImage(6, 5);
  PixelImage mono = blankImage(6, 5);
  PixelImage icon = blankImage(16, 16);  // icons are square, 16 to 256 pixels
  PixelImage smooth = blankImage(64, 48);  // lossy codecs want room (JPEG 2000 at least 32 x 32)
  // Every channel stays inside its byte: red runs 60 to 123, green 80 to 127 and blue 100 to 178,
  // so the gradient never wraps.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) smooth.at(x, y) = 0xFF000000u | (60u + x) | (80u + y) << 8 | (100u + x / 2 + y) << 16;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // Red and green take six and five levels and blue two, so there are at most 30 distinct
      // colours, few enough for the palette formats to keep exactly.
      colour.at(x, y) = 0xFF000000u | (x * 40u) | (y * 50u) << 8 | ((x + y) % 2 ? 0xC0u : 0x20u) << 16;
      const uint32_t g = (x * 6u + y) * 8u;
      grey.at(x, y) = 0xFF000000u | g | g << 8 | g << 16;
      // Pixels where x + y is a multiple of 3 are black and the rest white, so two-colour formats
      // hold the image exactly.
      mono.at(x, y) = (x + y) % 3 ? 0xFFFFFFFFu : 0xFF000000u;
    }
  // Alpha is x + 16y, running 0 to 255 once over the 16 x 16 icon, so every pixel's alpha differs
  // and a lost or shifted alpha channel shows.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) icon.at(x, y) = (x * 16u) | (y * 16u) << 8 | 0x7Fu << 16 | (x + y * 16u) << 24;
  struct Case {
    std::string ext;
    const PixelImage* image;
    // Largest allowed difference in any compared channel byte: 0 for lossless and palette formats,
    // small values for the lossy ones.
    int tolerance;
  } cases[] = {
      {"bmp", &colour, 0}, {"png", &colour, 0},   {"tga", &colour, 0},  {"targa", &colour, 0},
      {"tif", &colour, 0}, {"tiff", &colour, 0},  {"ppm", &colour, 0},  {"xpm", &colour, 0},
      {"gif", &colour, 0}, {"ico", &icon, 0},   {"pgm", &grey, 0},    {"pbm", &mono, 0},
      {"wbmp", &mono, 0},  {"wap", &mono, 0},     {"wbm", &mono, 0},    {"exr", &colour, 1},
      {"hdr", &colour, 4}, {"jpg", &smooth, 6},     {"jpeg", &smooth, 6},   {"jpe", &smooth, 6},
      {"jif", &smooth, 6},   {"j2k", &smooth, 6},  {"j2c", &smooth, 6}, {"jp2", &smooth, 6},
  };
  for (const Case& c : cases) {
    const std::string file = path("saved." + c.ext);
    // The format comes from the extension alone, so each alias (tga and targa, jpg and jpe) is
    // checked separately.
    ASSERT_EQ(saveImageFile(file, *c.image), ImageResult::kOk) << c.ext;
    PixelImage back;
    int32_t sw = 0, sh = 0;
    ASSERT_EQ(loadImageFile(file, ImageFit{}, &back, &sw, &sh), ImageResult::kOk) << c.ext;
    ASSERT_EQ(back.width, c.image->width) << c.ext;
    ASSERT_EQ(back.height, c.image->height) << c.ext;
    int worst = 0;
    // 24 compares red, green and blue (shifts 0, 8 and 16); 32 adds the alpha byte.
    const int channels = c.image == &icon ? 32 : 24;  // only the icon has alpha to keep
    // worst ends as the largest absolute difference of a single channel byte over all pixels; for
    // example, 200 saved and 197 loaded gives 3.
    for (int y = 0; y < back.height; ++y)
      for (int x = 0; x < back.width; ++x)
        for (int shift = 0; shift < channels; shift += 8)
          worst = std::max(worst, std::abs(int((back.at(x, y) >> shift) & 0xFF) - int((c.image->at(x, y) >> shift) & 0xFF)));
    EXPECT_LE(worst, c.tolerance) << c.ext;
  }
}

TEST_F(TextureFiles, SaveNamesTheFormatByExtensionInAnyCase) {
  const PixelImage img = blankImage(3, 3);
  // The upper-case extension must still select PNG; the check reads the first four bytes, of which
  // the second to fourth spell "PNG" in the PNG signature.
  ASSERT_EQ(saveImageFile(path("UPPER.PNG"), img), ImageResult::kOk);
  std::ifstream in(path("UPPER.PNG"), std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  // No extension and an unknown one both give kUnsupported; a missing directory gives kDenied.
  EXPECT_EQ(saveImageFile(path("nodot"), img), ImageResult::kUnsupported);
  EXPECT_EQ(saveImageFile(path("a.xyz"), img), ImageResult::kUnsupported);
  EXPECT_EQ(saveImageFile(path("missing/dir/a.png"), img), ImageResult::kDenied);
  // An unsupported name is refused before any file is created, so nothing named nodot exists.
  EXPECT_FALSE(fs::exists(path("nodot")));
}

TEST_F(TextureFiles, AReplacementNeverCommittedLeavesTheOldFileWhole) {
  const std::string target = path("keep.png");
  std::ofstream(target) << "old content";
  // A distinctive mode, owner read-write and group read, lets the final check tell whether
  // committing kept it.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    // ReplacementFile offers a separate path to write into; leaving the scope without commit must
    // leave the target untouched and remove that path.
    platform::ReplacementFile f(target);
    ASSERT_FALSE(f.path().empty());
    std::ofstream(f.path()) << "half writ";
  }
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "old content");
  // The directory holds only keep.png, so the uncommitted temporary file was deleted.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1) << "no temporary file left";
  {
    platform::ReplacementFile f(target);
    std::ofstream(f.path()) << "new";
    // The ofstream above closes at the end of its statement, so the new content is complete before
    // commit swaps it in.
    ASSERT_TRUE(f.commit());
  }
  std::ifstream again(target);
  std::string replaced((std::istreambuf_iterator<char>(again)), {});
  EXPECT_EQ(replaced, "new");
  // After the swap the target carries the mode set above, not the mode the temporary file was
  // created with.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(TextureFiles, MissingTruncatedAndHostileFilesFailCleanly) {
  PixelImage img;
  int32_t sw = 0, sh = 0;
  EXPECT_EQ(loadImageFile(path("none.png"), ImageFit{}, &img, &sw, &sh), ImageResult::kNotFound);
  // A directory path yields kNotFound, the same result as a missing file.
  EXPECT_EQ(loadImageFile(dir_.string(), ImageFit{}, &img, &sw, &sh), ImageResult::kNotFound);
  std::ofstream(path("text.png")) << "this is no image at all";
  // Text under a .png name gives kUnsupported: the content decides, not the extension.
  EXPECT_EQ(loadImageFile(path("text.png"), ImageFit{}, &img, &sw, &sh), ImageResult::kUnsupported);

  // A real PNG cut in half.
  const std::string whole = magickCanvas("whole.png", 64, 64, "+noise Random");
  // The noise keeps the PNG's compressed data large, so halving the file size cuts into the pixel
  // data.
  const auto size = fs::file_size(whole);
  fs::copy_file(whole, path("cut.png"));
  fs::resize_file(path("cut.png"), size / 2);
  const ImageResult cut = loadImageFile(path("cut.png"), ImageFit{}, &img, &sw, &sh);
  // Either result is accepted, since a decoder may stop early or fill in what is missing; only a
  // clean result code is required.
  EXPECT_TRUE(cut == ImageResult::kUnsupported || cut == ImageResult::kOk);  // never a crash

  // A BMP header that claims 60000 x 60000 pixels in a 58-byte file.
  unsigned char bmp[58] = {'B', 'M'};
  // put32 stores a value lowest byte first at the given offset, the little-endian layout of the
  // BMP header.
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(2, 58);
  put32(10, 54);
  put32(14, 40);
  // The two 60000 values are the claimed dimensions; the file ends after 58 bytes, far short of
  // 60000 x 60000 x 4 bytes of pixels.
  put32(18, 60000);
  put32(22, 60000);
  bmp[26] = 1;
  bmp[28] = 32;
  std::ofstream(path("huge.bmp"), std::ios::binary).write(reinterpret_cast<char*>(bmp), sizeof bmp);
  const ImageResult huge = loadImageFile(path("huge.bmp"), ImageFit{}, &img, &sw, &sh);
  // Either refusal passes; a result of kOk fails the test.
  EXPECT_TRUE(huge == ImageResult::kDenied || huge == ImageResult::kUnsupported);
}

// ---- the texture class through a program ----

// Assembly that calls a texture method on the object in global word 0, arguments pushed last first.
std::string call(std::string_view sig, const std::vector<std::string>& args = {}) {
  std::string out;
  // Arguments beginning with a double quote are string literals loaded by stra; all others go
  // through lia as integers, so hex such as 0x11223344 is passed as written.
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    if (!it->empty() && it->front() == '"')
      out += " stra " + *it + "\n pusha\n";
    else
      out += " lia " + *it + "\n pusha\n";
  }
  // The object is loaded from global 0 and the method is called by signature; the result is left
  // in IA for keep(), and the pushed arguments are dropped afterwards.
  out += " glob 0\n lda\n sncall texture, \"" + std::string(sig) + "\"\n";
  if (!args.empty()) out += " drop " + std::to_string(args.size()) + "\n";
  return out;
}

// Keeps IA in global word `offset`.
std::string keep(int offset) { return " glob " + std::to_string(offset) + "\n sta\n"; }

std::string program(const std::string& body) {
  // Every program creates one texture object and stores it in global 0 before the body runs; the
  // tests keep results at 4-byte offsets from 4 upward, clear of that slot.
  return ".globals 64\n.source \"t.vss\"\n.code\n line 0, 1, 1\n new texture\n glob 0\n ostore\n" + body + " end\n";
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

TEST_F(TextureFiles, ConstructorsReportTheirSizesAndErrors) {
  const std::string file = magickCanvas("img.png", 300, 200);
  // Cases without an error expect the sizes read back: fitting the 300 x 200 file into 100 gives
  // 100 x 67, while getimagewidth still reports the file's 300. Zero width, a side of 1025 and a
  // last argument of 4 raise Error 102; a missing file, and path("") naming the test directory
  // itself, raise Error 501.
  struct Case {
    std::string constructor;
    std::vector<std::string> args;
    int width, height, imageWidth;
    std::string error;
  } cases[] = {
      {":constructor(int,int,int)", {"300", "200", "1"}, 300, 200, 300, ""},
      {":constructor(string,int)", {quoted(file), "2"}, 300, 200, 300, ""},
      {":constructor(string,int,int)", {quoted(file), "100", "1"}, 100, 67, 300, ""},
      {":constructor(string,int,int,int)", {quoted(file), "100", "100", "3"}, 100, 100, 300, ""},
      {":constructor(int,int,int)", {"0", "10", "1"}, 0, 0, 0, "Error 102"},
      {":constructor(int,int,int)", {"10", "1025", "1"}, 0, 0, 0, "Error 102"},
      {":constructor(int,int,int)", {"10", "10", "4"}, 0, 0, 0, "Error 102"},
      {":constructor(string,int,int)", {quoted(file), "0", "1"}, 0, 0, 0, "Error 102"},
      {":constructor(string,int)", {quoted(path("none.png")), "1"}, 0, 0, 0, "Error 501"},
      {":constructor(string,int)", {quoted(path("")), "1"}, 0, 0, 0, "Error 501"},
  };
  // text.png is made for the separate check after the table.
  std::ofstream(path("text.png")) << "no image";
  for (const Case& c : cases) {
    ProgramHarness h;
    ASSERT_TRUE(h.load(program(call(c.constructor, c.args) + call("int:getwidth()") + keep(4) +
                               call("int:getheight()") + keep(8) + call("int:getimagewidth()") + keep(12))))
        << h.error();
    h.run();
    if (c.error.empty()) {
      // On failure the first box text is printed; the conditional avoids indexing an empty list.
      EXPECT_TRUE(h.boxes().empty()) << c.constructor << ": " << (h.boxes().empty() ? "" : h.boxes()[0]);
      EXPECT_EQ(h.global(4), c.width) << c.constructor;
      EXPECT_EQ(h.global(8), c.height) << c.constructor;
      EXPECT_EQ(h.global(12), c.imageWidth) << c.constructor;
    } else {
      ASSERT_EQ(h.boxes().size(), 1u) << c.constructor;
      EXPECT_NE(h.boxes()[0].find(c.error), std::string::npos) << h.boxes()[0];
    }
  }
  ProgramHarness h;
  // Text under a .png name fails with Error 507 and its own message, unlike a missing file's 501.
  ASSERT_TRUE(h.load(program(call(":constructor(string,int)", {quoted(path("text.png")), "1"}))));
  h.run();
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes()[0].find("Error 507"), std::string::npos) << h.boxes()[0];
  EXPECT_NE(h.boxes()[0].find("Unsupported file format error"), std::string::npos) << h.boxes()[0];
}

TEST_F(TextureFiles, PixelAccessMaskRescaleAndCast) {
  ProgramHarness h;
  // Pixels are indexed in reading order: index 4 in a 4-wide texture is column 0 of the second
  // row, which point(0, 1) reads back. A point outside the 4 x 3 clip returns 0 without a message,
  // since the only box expected comes from the last peek.
  const std::string body = call(":constructor(int,int,int)", {"4", "3", "1"}) +
                           call(":poke(int,int)", {"0", "0x11223344"}) +          // top-left
                           call(":poke(int,int)", {"4", "0x00ABCDEF"}) +          // second row
                           call("int:peek(int)", {"0"}) + keep(4) +
                           call("int:peek(int)", {"4"}) + keep(8) +
                           call("int:point(int,int)", {"0", "1"}) + keep(12) +
                           call("int:point(int,int)", {"4", "0"}) + keep(16) +   // outside the clip
                           call(":mask(int,int)", {"0x00ABCDEF", "0x80"}) +
                           call("int:peek(int)", {"4"}) + keep(20) +
                           call(":rescale(int,int,int)", {"8", "6", "0"}) +
                           call("int:getwidth()") + keep(24) + call("int:getheight()") + keep(28) +
                           call("int:peek(int)", {"47"}) + keep(32) +
                           call("string:cast()") + keep(36) +
                           call("int:peek(int)", {"48"});                          // 8 x 6 = 48: fails
  ASSERT_TRUE(h.load(program(body))) << h.error();
  h.run();
  EXPECT_EQ(static_cast<uint32_t>(h.global(4)), 0x11223344u);
  EXPECT_EQ(static_cast<uint32_t>(h.global(8)), 0x00ABCDEFu);
  EXPECT_EQ(static_cast<uint32_t>(h.global(12)), 0x00ABCDEFu);
  EXPECT_EQ(h.global(16), 0);
  // mask gave the alpha 0x80 to the pixel of colour 0x00ABCDEF.
  EXPECT_EQ(static_cast<uint32_t>(h.global(20)), 0x80ABCDEFu);
  EXPECT_EQ(h.global(24), 8);
  EXPECT_EQ(h.global(28), 6);
  // peek(47) is the last pixel of the 8 x 6 result; the source's bottom-right pixel was untouched
  // blank black.
  EXPECT_EQ(static_cast<uint32_t>(h.global(32)), 0xFF000000u);  // box filter: bottom-right stays black
  // cast yields the file name, and a texture built from a size has none, so the text is empty.
  EXPECT_EQ(h.globalText(36), "");
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes()[0].find("Error 102"), std::string::npos) << h.boxes()[0];
}

TEST_F(TextureFiles, SaveAndReloadThroughTheClass) {
  const std::string file = path("out.PNG");
  ProgramHarness h;
  // Index 7 in a 5-wide texture is column 2 of the second row. The second constructor replaces the
  // image before loadimage reads the saved one back from out.PNG.
  const std::string body = call(":constructor(int,int,int)", {"5", "4", "2"}) +
                           call(":poke(int,int)", {"7", "0xFF00FF00"}) + call(":saveimage(string)", {quoted(file)}) +
                           call(":constructor(int,int,int)", {"5", "4", "1"}) +
                           call(":loadimage(string)", {quoted(file)}) + call("int:peek(int)", {"7"}) + keep(4) +
                           call("string:cast()") + keep(8) + call("int:getfilter()") + keep(12) +
                           call(":setfilter(int)", {"0"});
  ASSERT_TRUE(h.load(program(body))) << h.error();
  h.run();
  EXPECT_EQ(static_cast<uint32_t>(h.global(4)), 0xFF00FF00u);
  // After loadimage, cast returns the loaded path as it was given.
  EXPECT_EQ(h.globalText(8), file);
  EXPECT_EQ(h.global(12), 1);
  // The only box comes from setfilter(0) at the end.
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_NE(h.boxes()[0].find("Error 102"), std::string::npos);
}

}  // namespace
}  // namespace vespra
