/*
 * Maps a lower-case file extension to the type and subtype names that scripts see. fileTypeFor
 * first checks the image list, so any extension there is "Image"; then it checks the short type
 * table, and falls back to "Unknown file". fileSubtypeFor searches the subtype table, except for
 * "vsx", which it settles by reading the file itself. For that case executableKind reads the image
 * header, checks the magic and decodes the program kind stored right after it. Tables are scanned
 * in order, so the first match wins.
 */
#include "io/file_types.h"

#include <cstdint>
#include <cstring>

#include "core/vsx_format.h"
#include "platform/file_system.h"

namespace vespra::io {
namespace {

// Both views refer to string literals, so the views the lookups return stay valid for the
// program's lifetime.
struct Name {
  std::string_view extension;
  std::string_view name;
};

// Used only for membership. Any extension listed here is "Image" even if kTypes also lists it.
constexpr std::string_view kImageExtensions[] = {
    "bmp", "cut", "dds", "exr", "g3",  "gif", "hdr", "ico",  "iff",   "lbm", "j2k", "j2c", "jng",
    "jp2", "jpg", "jif", "jpeg", "jpe", "koa", "mng", "pbm", "pcd",  "pcx", "pgm", "png", "ppm",
    "psd", "ras", "sgi", "tga", "targa", "tif", "tiff", "wap", "wbmp", "wbm", "xbm", "xpm",
};

// Consulted only after kImageExtensions has no match.
constexpr Name kTypes[] = {
    {"txt", "Text"},   {"htm", "HTML"},  {"html", "HTML"},  {"wav", "Audio"},
    {"mid", "Audio"},  {"mp3", "Audio"}, {"vsc", "Vespra class"}, {"vss", "Vespra script"},
    {"vsx", "Vespra executable"},
};

// Every entry is searched in order by fileSubtypeFor, but "vsx" never reaches this table.
constexpr Name kSubtypes[] = {
    {"bmp", "Windows or OS/2 Bitmap"},
    {"cut", "Dr. Halo"},
    {"dds", "DirectX Surface"},
    {"exr", "ILM OpenEXR"},
    {"g3", "Raw fax format CCITT G.3"},
    {"gif", "Graphics Interchange Format"},
    {"hdr", "High Dynamic Range"},
    {"ico", "Windows Icon"},
    {"iff", "IFF Interleaved Bitmap"},
    {"lbm", "IFF Interleaved Bitmap"},
    {"j2k", "JPEG-2000 codestream"},
    {"j2c", "JPEG-2000 codestream"},
    {"jng", "JPEG Network Graphics"},
    {"jp2", "JPEG-2000 File Format"},
    {"jpg", "JPEG - JFIF Compliant"},
    {"jif", "JPEG - JFIF Compliant"},
    {"jpeg", "JPEG - JFIF Compliant"},
    {"jpe", "JPEG - JFIF Compliant"},
    {"koa", "C64 Koala Graphics"},
    {"mng", "Multiple Network Graphics"},
    {"pbm", "Portable Bitmap"},
    {"pcd", "Kodak PhotoCD"},
    {"pcx", "Zsoft Paintbrush"},
    {"pgm", "Portable Greymap"},
    {"png", "Portable Network Graphics"},
    {"ppm", "Portable Pixelmap"},
    {"psd", "Adobe Photoshop"},
    {"ras", "Sun Raster Image"},
    {"sgi", "Silicon Graphics SGI image format"},
    {"tga", "Truevision Targa"},
    {"targa", "Truevision Targa"},
    {"tif", "Tagged Image File Format"},
    {"tiff", "Tagged Image File Format"},
    {"wap", "Wireless Bitmap"},
    {"wbmp", "Wireless Bitmap"},
    {"wbm", "Wireless Bitmap"},
    {"xbm", "X11 Bitmap Format"},
    {"xpm", "X11 Pixmap Format"},
    {"wav", "Waveform Audio"},
    {"mid", "MIDI"},
    {"mp3", "MPEG Audio Stream, Layer III"},
};

// "Console" or "Application" from an executable's magic and program kind; "" for anything else.
std::string executableKind(const std::string& path) {
  // A file that cannot be opened yields an empty subtype, not an error.
  platform::OpenFile f;
  if (f.open(path, platform::OpenFile::Access::Read) != 0) return {};
  char header[vsx::kImageHeaderBytes];
  size_t have = 0;
  while (have < sizeof header) {
    size_t got = 0;
    // The header is filled by repeated reads. A read error, or a file shorter than the header,
    // gives up with "".
    if (f.readAt(have, header + have, sizeof header - have, &got) != 0 || got == 0) return {};
    have += got;
  }
  if (std::string_view(header, vsx::kMagicBytes) != vsx::kMagic) return {};
  const auto* b = reinterpret_cast<const uint8_t*>(header + vsx::kMagicBytes);
  // Bytes are assembled as little-endian whatever the host order, so 01 00 00 00 gives 1. The top
  // byte is widened to unsigned before the shift of 24.
  const int32_t kind = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  if (kind == vsx::kKindConsole) return "Console";
  if (kind == vsx::kKindApp) return "Application";
  return {};
}

}  // namespace

// Compares extensions exactly, so "JPG" matches nothing and yields "Unknown file".
std::string_view fileTypeFor(std::string_view extension) {
  for (std::string_view e : kImageExtensions)
    if (e == extension) return "Image";
  for (const Name& t : kTypes)
    if (t.extension == extension) return t.name;
  return "Unknown file";
}

std::string fileSubtypeFor(std::string_view extension, const std::string& nativePath) {
  // Executables are classified by their content, not by a table entry.
  if (extension == "vsx") return executableKind(nativePath);
  for (const Name& t : kSubtypes)
    if (t.extension == extension) return std::string(t.name);
  return {};
}

}  // namespace vespra::io
