// Names the tools accept and print in place of numbers: built-in classes, script classes of the file,
// global functions. The disassembler prints a name only where the assembler reads it back as the same
// number, so listings round-trip.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/class_table.h"

namespace vespra::tools {

// The built-in classes as start-up registers them (ids 1 to 58 with their full method tables).
const ClassTable& builtinClassTable();

constexpr ClassId kFirstScriptClass = 59;

// Class names in scope: the script classes of the file so far (ids 59...), then the built-in ones.
class ClassNames {
 public:
  void add(std::string name) { script_.push_back(std::move(name)); }
  size_t scriptCount() const { return script_.size(); }
  // The id of a name, or 0. Script classes win over built-in ones; later definitions over earlier.
  ClassId resolve(std::string_view name) const;
  // A name that resolves back to id, or empty when the number must be printed.
  std::string nameOf(ClassId id) const;
 private:
  std::vector<std::string> script_;
};

// The index of a global function named by its signature ("int:rgb(int,int,int)"), by the part after
// the colon ("rgb(int,int,int)"), or by its bare name when only one entry has it; -1 when none.
int32_t globalFunctionIndex(std::string_view name);
// The shortest of those names that resolves back to index, or empty.
std::string globalFunctionName(int32_t index);

// True for text the assembler reads as one bare word (no quotes needed): letters, digits, '_', '%',
// '.', '$', not starting with a digit or '-'.
bool isPlainName(std::string_view text);

// Quotes text with escapes for '"', '\\' and bytes outside 32..126.
std::string quoted(std::string_view text);

}  // namespace vespra::tools
