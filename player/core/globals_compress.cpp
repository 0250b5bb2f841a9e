// Global functions: zlib compression of texts.
#include <algorithm>
#include <cmath>

#include "core/native.h"
#include "core/text_rules.h"
#include "core/zlib_blocks.h"

namespace vespra {

namespace {

int32_t compressText(NativeCall& call) {
  const std::optional<std::string> packed = compressBlock(call.textArg(1));
  call.returnText(packed ? *packed : std::string());
  return 0;
}

// The expected size b gives a buffer of 1.01 × b + 12 bytes; data that does not fit fails.
int32_t decompressText(NativeCall& call) {
  const double room = std::round(1.01 * call.intArg(2) + 12);
  std::optional<std::string> data;
  if (room > 0) data = decompressBlock(call.textArg(1), static_cast<uint64_t>(
                                           std::min(room, static_cast<double>(text::kMaxTextLength))));
  call.returnText(data ? *data : std::string());
  return 0;
}

const NativeBindings bindings{
    {"", "string:compress(string)", compressText},
    {"", "string:decompress(string,int)", decompressText},
};

}  // namespace
}  // namespace vespra
