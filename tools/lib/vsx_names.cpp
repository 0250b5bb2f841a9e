#include "vsx_names.h"

#include <cstdio>

#include "core/global_function_table.h"

namespace vespra::tools {

const ClassTable& builtinClassTable() {
  static const ClassTable table = [] {
    ClassTable t;
    registerBuiltinClasses(t);
    return t;
  }();
  return table;
}

ClassId ClassNames::resolve(std::string_view name) const {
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
}  // namespace

int32_t globalFunctionIndex(std::string_view name) {
  const auto specs = globalFunctionSpecs();
  for (size_t i = 0; i < specs.size(); ++i)
    if (specs[i].signature == name) return static_cast<int32_t>(i);
  for (size_t i = 0; i < specs.size(); ++i)
    if (afterColon(specs[i].signature) == name) return static_cast<int32_t>(i);
  int32_t found = -1;
  for (size_t i = 0; i < specs.size(); ++i) {
    if (bareName(specs[i].signature) != name) continue;
    if (found >= 0) return -1;  // overloaded: the bare name is ambiguous
    found = static_cast<int32_t>(i);
  }
  return found;
}

std::string globalFunctionName(int32_t index) {
  const auto specs = globalFunctionSpecs();
  if (index < 0 || static_cast<size_t>(index) >= specs.size()) return {};
  const std::string_view sig = specs[static_cast<size_t>(index)].signature;
  for (std::string_view candidate : {afterColon(sig), sig})
    if (globalFunctionIndex(candidate) == index && candidate.find_first_of(" \t\";") == std::string_view::npos)
      return std::string(candidate);
  return {};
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
