// Byte strings live in native memory: a 4-byte count, the bytes, a zero. The handle points past the
// count, so a caller can read it like a zero-terminated text.
#include "io/byte_string.h"

#include <cstdlib>
#include <cstring>

#include "core/export_api.h"
#include "vespra/bytestring.h"

namespace vespra::io {

char* makeByteString(std::string_view bytes) {
  if (bytes.size() > UINT32_MAX - 5) return nullptr;
  return ByteStringAlloc(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void freeByteString(char* text) { ByteStringFree(text); }

std::string_view byteStringView(const char* text) {
  return text ? std::string_view(text, ByteStringLength(text)) : std::string_view();
}

}  // namespace vespra::io

VESPRA_EXPORT char* ByteStringAlloc(const char* bytes, uint32_t length) {
  if (length > UINT32_MAX - 5) return nullptr;
  auto* block = static_cast<char*>(std::calloc(size_t{length} + 5, 1));
  if (!block) return nullptr;
  std::memcpy(block, &length, 4);
  if (bytes && length) std::memcpy(block + 4, bytes, length);
  return block + 4;
}

VESPRA_EXPORT void ByteStringFree(char* text) {
  if (text) std::free(text - 4);
}

VESPRA_EXPORT uint32_t ByteStringLength(const char* text) {
  if (!text) return 0;
  uint32_t length;
  std::memcpy(&length, text - 4, 4);
  return length;
}
