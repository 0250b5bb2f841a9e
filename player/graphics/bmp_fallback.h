// A reader for the 24- and 32-bit BMP files that FreeImage refuses: those with a V4 or V5 header and
// channel masks, which is how ImageMagick and many painting programs write BMPs with alpha.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vespra {

struct DecodedBmp {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> rgba;  // rows from the top, colour integers (red in the lowest byte)
};

// False when the bytes are not such a BMP or do not hold all the pixels the header claims; `most`
// bounds the pixel count accepted.
bool decodeMaskedBmp(const std::vector<uint8_t>& file, uint64_t most, DecodedBmp* out);

}  // namespace vespra
