// The container element model: what a container's 32-bit element words mean, and the copy, compare
// and release hooks that go with them. Fixed once per container by its element type code:
//
//   string (-10)   a string handle   copy duplicates the text, compare by bytes, release frees it
//   a class id     an object handle  copy clones (the class's clone method) or takes a reference,
//                                    compare through the compare method or by handle order,
//                                    release gives up one reference
//   anything else  the raw value     no hooks; compare as signed 32-bit integers (floats are kept
//                                    as their single-precision bit patterns)
//
// Object hooks may run script code, and script code may call back into the very container that is
// running the hook. Containers therefore hold a HookScope (container_support.h) while a hook can run.
#pragma once
#include <cstdint>

#include "core/types.h"

namespace vespra {

struct Runtime;

enum class ElementKind { kRaw, kString, kObject };

class ElementModel {
 public:
  ElementModel() = default;  // raw 32-bit integers
  explicit ElementModel(int32_t typeCode);

  int32_t typeCode() const { return typeCode_; }
  ElementKind kind() const { return kind_; }
  bool isFloat() const { return typeCode_ == kTypeFloat; }
  // Strings and objects: the word is owned, so storing a null word is refused by some containers.
  bool ownsWords() const { return kind_ != ElementKind::kRaw; }
  // Object hooks may run script methods (clone, compare, destructor).
  bool runsScripts() const { return kind_ == ElementKind::kObject; }

  // Stores in *out the container's own copy of word. False, with the PendingError raised and
  // nothing to release, when no copy could be made (no string slot, a clone method that failed).
  bool copy(Runtime& rt, uint32_t word, uint32_t* out) const;
  // Negative, zero or positive. Once an error is pending (a compare method failed) every further
  // comparison answers 0 without running script code, so the operation in progress winds down.
  int compare(Runtime& rt, uint32_t a, uint32_t b) const;
  void release(Runtime& rt, uint32_t word) const;

 private:
  int32_t typeCode_ = kTypeInt;
  ElementKind kind_ = ElementKind::kRaw;
};

// Byte order of two strings: unsigned bytes over the shorter length, then the shorter is smaller;
// the null handle sorts before any other handle.
int compareStrings(Runtime& rt, StringHandle a, StringHandle b);
// Signed 32-bit order, as -1, 0 or 1.
inline int compareWords(uint32_t a, uint32_t b) {
  const auto x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace vespra
