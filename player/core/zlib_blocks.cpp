#include "core/zlib_blocks.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "core/text_rules.h"

namespace vespra {

std::optional<std::string> compressBlock(std::string_view data) {
  // The original buffer of 1.01 × length + 12 bytes, or zlib's own bound where that is larger, so
  // that no input fails for want of room.
  const uint64_t asked = static_cast<uint64_t>(std::llround(1.01 * static_cast<double>(data.size()) + 12));
  const uint64_t room = std::max<uint64_t>(asked, compressBound(static_cast<uLong>(data.size())));
  if (!text::fitsTextLimit(room)) return std::nullopt;
  std::string out(room, '\0');
  uLongf length = static_cast<uLongf>(room);
  if (compress(reinterpret_cast<Bytef*>(out.data()), &length,
               reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())) != Z_OK)
    return std::nullopt;
  out.resize(length);
  return out;
}

std::optional<std::string> decompressBlock(std::string_view data, uint64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  std::string out;
  int status = Z_OK;
  while (status == Z_OK) {
    if (out.size() >= limit) {
      // Full: the stream must end here, without another byte.
      char probe;
      z.next_out = reinterpret_cast<Bytef*>(&probe);
      z.avail_out = 1;
      status = inflate(&z, Z_FINISH);
      if (z.avail_out == 0) status = Z_BUF_ERROR;
      break;
    }
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(limit - out.size(), 1u << 20));
    const size_t before = out.size();
    out.resize(before + chunk);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
    z.avail_out = static_cast<uInt>(chunk);
    status = inflate(&z, Z_NO_FLUSH);
    out.resize(before + chunk - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // the input ended before the stream
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace vespra
