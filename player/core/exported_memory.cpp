// The exported memory routines. Blocks are native (calloc) memory: these routines serve native
// callers of the routine families, never scripts, so nothing here touches the arena.
#include <cstdlib>
#include <cstring>

#include "core/export_api.h"
#include "vespra/memory.h"

VESPRA_EXPORT void* GetMem(uint32_t bytes) { return std::calloc(bytes ? bytes : 1, 1); }

VESPRA_EXPORT void AllocMem(void** out, const uint32_t* bytes) {
  if (!out) return;
  *out = bytes ? GetMem(*bytes) : nullptr;
}

VESPRA_EXPORT void FreeMem(void* block) { std::free(block); }

VESPRA_EXPORT char* GetAsciiz(const char* text) {
  if (!text) return nullptr;
  uint32_t length;
  std::memcpy(&length, text - 4, 4);
  if (!length) return nullptr;
  // In 64 bits: the zero byte after 0xFFFFFFFF text bytes must not wrap the size to nothing.
  const size_t bytes = size_t{length} + 1;
  auto* out = static_cast<char*>(std::calloc(bytes, 1));
  if (out) std::memcpy(out, text, length);
  return out;
}

VESPRA_EXPORT int32_t isNt(void) { return 1; }
