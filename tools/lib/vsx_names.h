// Names the tools accept and print in place of numbers: built-in classes, script classes of the file,
// global functions. The disassembler prints a name only where the assembler reads it back as the same
// number, so listings round-trip.
#pragma once
#include <cstdint>
#include <span>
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

// Signatures name global functions and methods: the full signature ("int:rgb(int,int,int)"), the
// part after the colon ("rgb(int,int,int)"), or the bare name ("rgb") when only one entry has it.
// The index of name in a table of signatures, or -1 when none.
int32_t signatureIndex(std::span<const std::string> signatures, std::string_view name);
// The part after the colon, else the full signature, whichever resolves back to index and reads as
// one bare word; empty when neither does.
std::string signatureName(std::span<const std::string> signatures, int32_t index);

// The same over the global function table.
int32_t globalFunctionIndex(std::string_view name);
std::string globalFunctionName(int32_t index);

// The method signatures of a built-in class in table order, or null when id is not a built-in class.
const std::vector<std::string>* builtinMethodNames(ClassId id);

// True for text the assembler reads as one bare word (no quotes needed): letters, digits, '_', '%',
// '.', '$', not starting with a digit or '-'.
bool isPlainName(std::string_view text);

// True for text the assembler reads back as exactly one bare operand: no blanks, ';' or '"', commas
// only inside balanced parentheses, not starting like a number.
bool isBareWord(std::string_view text);

// Quotes text with escapes for '"', '\\' and bytes outside 32..126.
std::string quoted(std::string_view text);

}  // namespace vespra::tools
