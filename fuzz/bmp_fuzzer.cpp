// Our reader of masked BMPs on arbitrary bytes: it must refuse or decode, never read outside the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/bmp_fallback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  vespra::DecodedBmp bmp;
  if (vespra::decodeMaskedBmp(file, uint64_t{1} << 20, &bmp) && bmp.rgba.size() != size_t(bmp.width) * size_t(bmp.height))
    __builtin_trap();
  return 0;
}
