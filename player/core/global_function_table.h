// The global functions: 151 entries in a fixed index order. Entries 0-18 are compiled to single
// instructions; the others are native routines that instruction gcall reaches by index. The index of
// every entry is part of the executable format.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/builtin_bindings.h"
#include "core/native.h"

namespace vespra {

constexpr int32_t kGlobalFunctionCount = 151;

enum GlobalFunctionKind : uint32_t {
  kGlobalOpcode = 1,  // the compiler emits the opcode in target
  kGlobalNative = 2,  // target = index into the NativeRoutineTable
};

// Three 32-bit words per entry.
struct GlobalFunctionEntry {
  uint32_t kind = kGlobalNative;
  uint32_t overload = 0;  // 1 when another entry has the same name
  uint32_t target = 0;    // opcode or native routine index
};
static_assert(sizeof(GlobalFunctionEntry) == 12);

// One row of the data table.
struct GlobalFunctionSpec {
  std::string_view signature;
  int32_t opcode = -1;  // -1 for native entries
};

// The 151 rows in index order.
std::span<const GlobalFunctionSpec> globalFunctionSpecs();
// The overload flag of entry index: 1 when another entry has the same method name.
bool globalOverloadFlag(int32_t index);

class GlobalFunctionTable {
 public:
  // The built-in entries, native ones bound through NativeBindings (class "").
  GlobalFunctionTable();
  // The same with native routine indices from resolve("", signature).
  explicit GlobalFunctionTable(const RoutineResolver& resolve);

  uint32_t count() const { return static_cast<uint32_t>(entries_.size()); }
  // The entry at index, or null outside the table.
  const GlobalFunctionEntry* entry(int32_t index) const;
  // The signature text at index, or the empty text outside the table.
  std::string_view signature(int32_t index) const;
  // The index of a signature, or -1.
  int32_t indexOf(std::string_view signature) const;
  // The routine of a native entry; null for opcode entries and indices outside the table.
  NativeHandler handler(int32_t index) const;

 private:
  std::vector<GlobalFunctionEntry> entries_;
};

}  // namespace vespra
