/*
 * Maps class ids, method indexes and global function indexes to printable names and back. Built-in
 * classes come from a table filled once by registerBuiltinClasses, and global signatures are
 * copied once from globalFunctionSpecs. Each function that prints a name checks that it resolves
 * back to the same number and returns empty otherwise; quoted, isBareWord and isPlainName decide
 * how text must be written.
 */
#include "vsx_names.h"

#include <cstdio>

#include "core/global_function_table.h"

namespace vespra::tools {

const ClassTable& builtinClassTable() {
  // A function-local static, so the table is built once, on the first call.
  static const ClassTable table = [] {
    ClassTable t;
    registerBuiltinClasses(t);
    return t;
  }();
  return table;
}

ClassId ClassNames::resolve(std::string_view name) const {
  // Searches from the newest script class back, so a repeated name means its last definition;
  // built-in classes are tried only after that.
  for (size_t i = script_.size(); i-- > 0;)
    if (script_[i] == name) return static_cast<ClassId>(kFirstScriptClass + i);
  return builtinClassTable().findByName(name);
}

std::string ClassNames::nameOf(ClassId id) const {
  std::string name;
  if (id >= kFirstScriptClass && static_cast<size_t>(id - kFirstScriptClass) < script_.size())
    name = script_[static_cast<size_t>(id - kFirstScriptClass)];
  else if (const ClassRecord* c = builtinClassTable().get(id); c && id < kFirstScriptClass)
    name = c->name;
  // With two script classes named "A" at 59 and 60, nameOf(59) finds "A", but resolve gives 60, so
  // it returns empty and the number prints.
  if (name.empty() || !isPlainName(name) || resolve(name) != id) return {};
  return name;
}

namespace {
std::string_view afterColon(std::string_view sig) {
  const size_t colon = sig.find(':');
  return colon == std::string_view::npos ? sig : sig.substr(colon + 1);
}
std::string_view bareName(std::string_view sig) {
  std::string_view s = afterColon(sig);
  return s.substr(0, s.find('('));
}
const std::vector<std::string>& globalSignatures() {
  static const std::vector<std::string> sigs = [] {
    std::vector<std::string> out;
    for (const auto& entry : globalFunctionSpecs()) out.emplace_back(entry.signature);
    return out;
  }();
  return sigs;
}
}  // namespace

// Three passes in falling precedence: full signature, the part after the colon, then a bare name
// found in only one entry. "rgb" finds "int:rgb(int,int,int)" only if no other entry's bare name
// is rgb.
int32_t signatureIndex(std::span<const std::string> signatures, std::string_view name) {
  if (name.empty()) return -1;
  for (size_t i = 0; i < signatures.size(); ++i)
    if (signatures[i] == name) return static_cast<int32_t>(i);
  for (size_t i = 0; i < signatures.size(); ++i)
    if (afterColon(signatures[i]) == name) return static_cast<int32_t>(i);
  int32_t found = -1;
  for (size_t i = 0; i < signatures.size(); ++i) {
    if (bareName(signatures[i]) != name) continue;
    if (found >= 0) return -1;  // overloaded: the bare name is ambiguous
    found = static_cast<int32_t>(i);
  }
  return found;
}

std::string signatureName(std::span<const std::string> signatures, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= signatures.size()) return {};
  const std::string_view sig = signatures[static_cast<size_t>(index)];
  // The shorter form after the colon is tried first, then the full signature.
  for (std::string_view candidate : {afterColon(sig), sig})
    if (isBareWord(candidate) && signatureIndex(signatures, candidate) == index) return std::string(candidate);
  return {};
}

int32_t globalFunctionIndex(std::string_view name) { return signatureIndex(globalSignatures(), name); }

std::string globalFunctionName(int32_t index) { return signatureName(globalSignatures(), index); }

const std::vector<std::string>* builtinMethodNames(ClassId id) {
  // Ids of 0 or below, and script ids, have no built-in table.
  if (id <= 0 || id >= kFirstScriptClass) return nullptr;
  const ClassRecord* c = builtinClassTable().get(id);
  return c ? &c->methodNames : nullptr;
}

bool isBareWord(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9') || text[0] == '-' || text[0] == '+') return false;
  int depth = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == '"') return false;
    // A comma at depth 0 would split the operand, while "f(int,int)" stays one word.
    if (c == ',' && depth == 0) return false;
    if (c == '(') ++depth;
    else if (c == ')' && depth > 0) --depth;
  }
  return depth == 0;
}

bool isPlainName(std::string_view text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9') || text[0] == '-') return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '%' || c == '.' || c == '$';
    if (!ok) return false;
  }
  return true;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    // A backslash escapes '"' and '\\', and other bytes outside 32..126 become \x and two hex
    // digits, e.g. a newline gives "\x0a".
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c <= 126) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  out += '"';
  return out;
}

}  // namespace vespra::tools
