// Small helpers shared by the global function handlers.
#pragma once
#include <optional>
#include <string>

#include "core/native.h"
#include "core/pending_error.h"

namespace vespra {

// Returns a built text, or raises 100 when it could not be built within the text size limit.
inline void returnBuiltText(NativeCall& call, const std::optional<std::string>& text) {
  if (text)
    call.returnText(*text);
  else
    call.raise(kErrOutOfMemory);
}

inline bool inByteRange(int32_t v) { return v >= 0 && v <= 255; }

}  // namespace vespra
