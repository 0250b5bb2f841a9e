// FreeImage behind the texture class. FreeImage's 32-bit pixels are blue, green, red, alpha in
// memory on this platform (its FI_RGBA_* offsets say where each channel is); the texture buffer is
// red, green, blue, alpha, and both count rows from the bottom.
#include "graphics/image_file.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "graphics/bmp_fallback.h"
#include "platform/paths.h"
#include "platform/replace_file.h"

namespace vespra {

namespace {

// An image whose header claims more pixels than this is refused before its pixels are read: a
// 60000 x 60000 header in a few bytes of file must not make the player allocate gigabytes.
constexpr uint64_t kMostSourcePixels = uint64_t{1} << 26;

struct BitmapDeleter {
  void operator()(FIBITMAP* b) const {
    if (b) FreeImage_Unload(b);
  }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

void quietOutput(FREE_IMAGE_FORMAT, const char*) {}  // the player writes no log

void initialiseOnce() {
  static const bool done = [] {
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(quietOutput);
    // FreeImage's TIFF reader goes through the system libtiff, whose default handlers print every
    // unknown tag of a file to standard error.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    return true;
  }();
  (void)done;
}

uint8_t clampByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// Any loaded bitmap as 32-bit BGRA: palettised and 16-bit types through FreeImage, float types
// clamped to 0..1 channel by channel.
Bitmap to32Bits(FIBITMAP* dib) {
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
  if (type == FIT_RGBF || type == FIT_RGBAF || type == FIT_FLOAT) {
    const unsigned w = FreeImage_GetWidth(dib), h = FreeImage_GetHeight(dib);
    Bitmap out(FreeImage_Allocate(static_cast<int>(w), static_cast<int>(h), 32));
    if (!out) return nullptr;
    const unsigned channels = type == FIT_RGBAF ? 4 : type == FIT_RGBF ? 3 : 1;
    for (unsigned y = 0; y < h; ++y) {
      const float* src = reinterpret_cast<const float*>(FreeImage_GetScanLine(dib, static_cast<int>(y)));
      BYTE* dst = FreeImage_GetScanLine(out.get(), static_cast<int>(y));
      for (unsigned x = 0; x < w; ++x, src += channels, dst += 4) {
        const float r = src[0], g = channels >= 3 ? src[1] : r, b = channels >= 3 ? src[2] : r;
        dst[FI_RGBA_RED] = clampByte(r);
        dst[FI_RGBA_GREEN] = clampByte(g);
        dst[FI_RGBA_BLUE] = clampByte(b);
        dst[FI_RGBA_ALPHA] = channels == 4 ? clampByte(src[3]) : 255;
      }
    }
    return out;
  }
  if (type != FIT_BITMAP && type != FIT_RGB16 && type != FIT_RGBA16) {
    Bitmap standard(FreeImage_ConvertToStandardType(dib, TRUE));
    if (!standard) return nullptr;
    return Bitmap(FreeImage_ConvertTo32Bits(standard.get()));
  }
  return Bitmap(FreeImage_ConvertTo32Bits(dib));
}

// Copies a 32-bit bitmap into a new buffer-layout image.
void copyIn(FIBITMAP* dib, PixelImage* out) {
  const int32_t w = static_cast<int32_t>(FreeImage_GetWidth(dib));
  const int32_t h = static_cast<int32_t>(FreeImage_GetHeight(dib));
  PixelImage img;
  img.width = w;
  img.height = h;
  img.bufWidth = bufferSide(w);
  img.bufHeight = bufferSide(h);
  img.pixels.assign(static_cast<size_t>(img.bufWidth) * img.bufHeight, 0);
  for (int32_t row = 0; row < h; ++row) {
    const BYTE* src = FreeImage_GetScanLine(dib, row);
    uint32_t* dst = img.pixels.data() + static_cast<size_t>(row) * img.bufWidth;
    for (int32_t x = 0; x < w; ++x, src += 4)
      dst[x] = uint32_t{src[FI_RGBA_RED]} | uint32_t{src[FI_RGBA_GREEN]} << 8 |
               uint32_t{src[FI_RGBA_BLUE]} << 16 | uint32_t{src[FI_RGBA_ALPHA]} << 24;
  }
  *out = std::move(img);
}

// The image area of a buffer-layout image as a new 32-bit bitmap.
Bitmap copyOut(const PixelImage& img) {
  Bitmap dib(FreeImage_Allocate(img.width, img.height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                FI_RGBA_BLUE_MASK));
  if (!dib) return nullptr;
  for (int32_t row = 0; row < img.height; ++row) {
    const uint32_t* src = img.pixels.data() + static_cast<size_t>(row) * img.bufWidth;
    BYTE* dst = FreeImage_GetScanLine(dib.get(), row);
    for (int32_t x = 0; x < img.width; ++x, dst += 4) {
      const uint32_t p = src[x];
      dst[FI_RGBA_RED] = static_cast<BYTE>(p);
      dst[FI_RGBA_GREEN] = static_cast<BYTE>(p >> 8);
      dst[FI_RGBA_BLUE] = static_cast<BYTE>(p >> 16);
      dst[FI_RGBA_ALPHA] = static_cast<BYTE>(p >> 24);
    }
  }
  return dib;
}

struct SaveFormat {
  const char* extension;
  FREE_IMAGE_FORMAT format;
};

constexpr SaveFormat kSaveFormats[] = {
    {"bmp", FIF_BMP},   {"exr", FIF_EXR},   {"gif", FIF_GIF},    {"hdr", FIF_HDR},  {"ico", FIF_ICO},
    {"j2k", FIF_J2K},   {"j2c", FIF_J2K},   {"jp2", FIF_JP2},    {"jpg", FIF_JPEG}, {"jif", FIF_JPEG},
    {"jpeg", FIF_JPEG}, {"jpe", FIF_JPEG},  {"pbm", FIF_PBM},    {"pgm", FIF_PGM},  {"png", FIF_PNG},
    {"ppm", FIF_PPM},   {"tga", FIF_TARGA}, {"targa", FIF_TARGA}, {"tif", FIF_TIFF}, {"tiff", FIF_TIFF},
    {"wap", FIF_WBMP},  {"wbmp", FIF_WBMP}, {"wbm", FIF_WBMP},   {"xpm", FIF_XPM},
};

FREE_IMAGE_FORMAT formatForPath(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return FIF_UNKNOWN;
  std::string ext(path.substr(dot + 1));
  for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  for (const SaveFormat& f : kSaveFormats)
    if (ext == f.extension) return f.format;
  return FIF_UNKNOWN;
}

// An 8-bit palettised copy: exact when the image has at most 256 colours, else quantised.
Bitmap toPalette(FIBITMAP* dib32) {
  const unsigned w = FreeImage_GetWidth(dib32), h = FreeImage_GetHeight(dib32);
  std::vector<uint32_t> colours;
  std::unordered_set<uint32_t> seen;
  for (unsigned y = 0; y < h && colours.size() <= 256; ++y) {
    const BYTE* p = FreeImage_GetScanLine(dib32, static_cast<int>(y));
    for (unsigned x = 0; x < w; ++x, p += 4) {
      const uint32_t c = uint32_t{p[FI_RGBA_RED]} | uint32_t{p[FI_RGBA_GREEN]} << 8 | uint32_t{p[FI_RGBA_BLUE]} << 16;
      if (seen.insert(c).second) colours.push_back(c);
    }
  }
  if (colours.size() > 256) {
    Bitmap rgb(FreeImage_ConvertTo24Bits(dib32));
    return rgb ? Bitmap(FreeImage_ColorQuantize(rgb.get(), FIQ_WUQUANT)) : nullptr;
  }
  Bitmap out(FreeImage_Allocate(static_cast<int>(w), static_cast<int>(h), 8));
  if (!out) return nullptr;
  RGBQUAD* palette = FreeImage_GetPalette(out.get());
  for (size_t i = 0; i < colours.size(); ++i) {
    palette[i].rgbRed = static_cast<BYTE>(colours[i]);
    palette[i].rgbGreen = static_cast<BYTE>(colours[i] >> 8);
    palette[i].rgbBlue = static_cast<BYTE>(colours[i] >> 16);
  }
  std::unordered_map<uint32_t, BYTE> index;
  for (size_t i = 0; i < colours.size(); ++i) index[colours[i]] = static_cast<BYTE>(i);
  for (unsigned y = 0; y < h; ++y) {
    const BYTE* p = FreeImage_GetScanLine(dib32, static_cast<int>(y));
    BYTE* d = FreeImage_GetScanLine(out.get(), static_cast<int>(y));
    for (unsigned x = 0; x < w; ++x, p += 4)
      d[x] = index[uint32_t{p[FI_RGBA_RED]} | uint32_t{p[FI_RGBA_GREEN]} << 8 | uint32_t{p[FI_RGBA_BLUE]} << 16];
  }
  return out;
}

// The bitmap to hand FreeImage for a format at one depth: 32, 24, 8 (palette, or grey for PGM),
// 1 (black and white), or 0 for floating point.
Bitmap convertTo(FIBITMAP* dib32, FREE_IMAGE_FORMAT fif, int depth) {
  switch (depth) {
    case 32: return Bitmap(FreeImage_Clone(dib32));
    case 24: return Bitmap(FreeImage_ConvertTo24Bits(dib32));
    case 8: return fif == FIF_PGM ? Bitmap(FreeImage_ConvertToGreyscale(dib32)) : toPalette(dib32);
    case 1: {
      Bitmap grey(FreeImage_ConvertToGreyscale(dib32));
      return grey ? Bitmap(FreeImage_Threshold(grey.get(), 128)) : nullptr;
    }
    default:
      if (FreeImage_FIFSupportsExportType(fif, FIT_RGBAF)) return Bitmap(FreeImage_ConvertToRGBAF(dib32));
      if (FreeImage_FIFSupportsExportType(fif, FIT_RGBF)) return Bitmap(FreeImage_ConvertToRGBF(dib32));
      return nullptr;
  }
}

// Writes the image in the deepest form the format takes, so every format that loads also saves:
// some formats say they take 32 bits and then refuse them, so each depth is tried in turn.
bool saveInFormat(FIBITMAP* dib32, FREE_IMAGE_FORMAT fif, const std::string& path) {
  const bool bitmaps = FreeImage_FIFSupportsExportType(fif, FIT_BITMAP);
  for (int depth : {32, 24, 8, 1, 0}) {
    if (depth ? !bitmaps || !FreeImage_FIFSupportsExportBPP(fif, depth) : bitmaps) continue;
    Bitmap converted = convertTo(dib32, fif, depth);
    if (converted && FreeImage_Save(fif, converted.get(), path.c_str(), 0)) return true;
  }
  return false;
}

// The masked BMPs FreeImage refuses, read by our own reader into a 32-bit bitmap; null otherwise.
Bitmap loadMaskedBmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  char buffer[65536];
  const uint64_t cap = kMostSourcePixels * 4 + 4096;
  while (in && bytes.size() < cap) {
    in.read(buffer, sizeof buffer);
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
  }
  DecodedBmp bmp;
  if (!decodeMaskedBmp(bytes, kMostSourcePixels, &bmp)) return nullptr;
  Bitmap dib(FreeImage_Allocate(bmp.width, bmp.height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
  if (!dib) return nullptr;
  for (int32_t y = 0; y < bmp.height; ++y) {
    BYTE* dst = FreeImage_GetScanLine(dib.get(), bmp.height - 1 - y);
    for (int32_t x = 0; x < bmp.width; ++x, dst += 4) {
      const uint32_t p = bmp.rgba[static_cast<size_t>(y) * bmp.width + x];
      dst[FI_RGBA_RED] = static_cast<BYTE>(p);
      dst[FI_RGBA_GREEN] = static_cast<BYTE>(p >> 8);
      dst[FI_RGBA_BLUE] = static_cast<BYTE>(p >> 16);
      dst[FI_RGBA_ALPHA] = static_cast<BYTE>(p >> 24);
    }
  }
  return dib;
}

// Loads any file FreeImage reads, and the masked BMPs it does not; kDenied for a header that claims
// more pixels than the player takes.
ImageResult loadBitmap(const std::string& path, Bitmap* out) {
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(path.c_str(), 0);
  // A few formats carry no signature (WBMP): for those the name's extension is all there is.
  if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(path.c_str());
  if (fif != FIF_UNKNOWN && FreeImage_FIFSupportsReading(fif)) {
    if (FreeImage_FIFSupportsNoPixels(fif)) {
      Bitmap header(FreeImage_Load(fif, path.c_str(), FIF_LOAD_NOPIXELS));
      if (header && uint64_t{FreeImage_GetWidth(header.get())} * FreeImage_GetHeight(header.get()) > kMostSourcePixels)
        return ImageResult::kDenied;
    }
    Bitmap loaded(FreeImage_Load(fif, path.c_str(), 0));
    if (loaded && FreeImage_HasPixels(loaded.get())) {
      *out = std::move(loaded);
      return ImageResult::kOk;
    }
  }
  if (Bitmap bmp = loadMaskedBmp(path)) {
    *out = std::move(bmp);
    return ImageResult::kOk;
  }
  return ImageResult::kUnsupported;
}

}  // namespace

int32_t bufferSide(int32_t n) {
  int32_t side = 1;
  while (side < n && side < kLargestTextureSide) side <<= 1;
  return side;
}

PixelImage blankImage(int32_t width, int32_t height) {
  PixelImage img;
  img.width = std::clamp(width, 1, kLargestTextureSide);
  img.height = std::clamp(height, 1, kLargestTextureSide);
  img.bufWidth = bufferSide(img.width);
  img.bufHeight = bufferSide(img.height);
  img.pixels.assign(static_cast<size_t>(img.bufWidth) * img.bufHeight, 0);
  for (int32_t row = 0; row < img.height; ++row)
    std::fill_n(img.pixels.begin() + static_cast<ptrdiff_t>(row) * img.bufWidth, img.width, 0xFF000000u);
  return img;
}

void fitImageSize(const ImageFit& fit, int32_t* w, int32_t* h) {
  if (fit.kind == ImageFit::kIndependent) {
    *w = std::min(*w, fit.maxWidth);
    *h = std::min(*h, fit.maxHeight);
  } else {
    const int32_t limit = fit.maxWidth;
    if (*w > limit || *h > limit) {
      const double larger = std::max(*w, *h);
      if (*w >= *h) {
        *h = static_cast<int32_t>(std::lround(limit / larger * *h));
        *w = limit;
      } else {
        *w = static_cast<int32_t>(std::lround(limit / larger * *w));
        *h = limit;
      }
    }
  }
  // A 3000 x 1 image fitted into 1024 would otherwise have a side of 0 pixels.
  *w = std::max(*w, 1);
  *h = std::max(*h, 1);
}

ImageResult loadImageFile(std::string_view scriptPath, const ImageFit& fit, PixelImage* out,
                          int32_t* sourceWidth, int32_t* sourceHeight) {
  initialiseOnce();
  const std::string path = platform::nativePath(scriptPath);
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return ImageResult::kNotFound;
  Bitmap loaded;
  if (const ImageResult r = loadBitmap(path, &loaded); r != ImageResult::kOk) return r;
  const uint64_t w0 = FreeImage_GetWidth(loaded.get()), h0 = FreeImage_GetHeight(loaded.get());
  if (w0 == 0 || h0 == 0) return ImageResult::kUnsupported;
  if (w0 * h0 > kMostSourcePixels) return ImageResult::kDenied;
  // A 32-bit bitmap is used as loaded; FreeImage's conversion would copy it whole.
  const bool is32 = FreeImage_GetImageType(loaded.get()) == FIT_BITMAP && FreeImage_GetBPP(loaded.get()) == 32;
  Bitmap dib = is32 ? std::move(loaded) : to32Bits(loaded.get());
  if (!dib) return ImageResult::kUnsupported;
  loaded.reset();
  int32_t w = static_cast<int32_t>(w0), h = static_cast<int32_t>(h0);
  fitImageSize(fit, &w, &h);
  if (w != static_cast<int32_t>(w0) || h != static_cast<int32_t>(h0)) {
    Bitmap scaled(FreeImage_Rescale(dib.get(), w, h, FILTER_BOX));
    if (!scaled) return ImageResult::kDenied;
    dib = std::move(scaled);
  }
  copyIn(dib.get(), out);
  *sourceWidth = static_cast<int32_t>(w0);
  *sourceHeight = static_cast<int32_t>(h0);
  return ImageResult::kOk;
}

bool resampleImage(const PixelImage& in, int32_t w, int32_t h, int32_t filter, PixelImage* out) {
  initialiseOnce();
  static constexpr FREE_IMAGE_FILTER kFilters[] = {FILTER_BOX,        FILTER_BICUBIC,    FILTER_BILINEAR,
                                                   FILTER_BSPLINE,    FILTER_CATMULLROM, FILTER_LANCZOS3};
  if (filter < 0 || filter > 5 || in.empty()) return false;
  Bitmap dib = copyOut(in);
  if (!dib) return false;
  Bitmap scaled(FreeImage_Rescale(dib.get(), w, h, kFilters[filter]));
  if (!scaled) return false;
  Bitmap as32 = FreeImage_GetBPP(scaled.get()) == 32 ? std::move(scaled) : Bitmap(FreeImage_ConvertTo32Bits(scaled.get()));
  if (!as32) return false;
  copyIn(as32.get(), out);
  return true;
}

ImageResult saveImageFile(std::string_view scriptPath, const PixelImage& image) {
  initialiseOnce();
  const FREE_IMAGE_FORMAT fif = formatForPath(scriptPath);
  if (fif == FIF_UNKNOWN) return ImageResult::kUnsupported;
  if (image.empty()) return ImageResult::kDenied;
  const std::string path = platform::nativePath(scriptPath);
  if (path.empty()) return ImageResult::kDenied;
  Bitmap dib = copyOut(image);
  if (!dib) return ImageResult::kDenied;
  platform::ReplacementFile file(path);
  if (file.path().empty() || !saveInFormat(dib.get(), fif, file.path())) return ImageResult::kDenied;
  return file.commit() ? ImageResult::kOk : ImageResult::kDenied;
}

}  // namespace vespra
