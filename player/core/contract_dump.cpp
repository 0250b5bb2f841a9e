/*
 * Writes a text listing of each class's method table, then the global function table, and ends
 * with counts of native entries that are still unbuilt. dumpContract walks class ids upward from 1
 * while the table calls them valid, and hands each one to dumpClass together with a Tally they
 * share; functions get a Tally of their own. A method is labelled own, override or inherited by
 * comparing its index with the parent's method count. For classes whose owner is 0, inherited
 * slots are also checked against the builtin's override list.
 */
#include "core/contract_dump.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/builtin_classes.h"
#include "core/class_table.h"
#include "core/global_function_table.h"
#include "core/runtime.h"

namespace vespra {

namespace {

std::string format(const char* pattern, auto... args) {
  char buffer[160];
  // snprintf truncates at 159 characters; the patterns here only print short fixed-width fields
  // ahead of the names, which are streamed separately.
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  return buffer;
}

std::string_view typeNameOf(int32_t code) {
  switch (code) {
    case kTypeInt: return "int";
    case kTypeString: return "string";
    default: return "?";
  }
}

bool isOverride(const BuiltinClass* data, std::string_view tableSignature) {
  if (!data) return false;
  return std::any_of(data->overrides.begin(), data->overrides.end(), [&](std::string_view s) {
    // Each override text goes through inheritedSignature before it is compared with the table's
    // name for the slot.
    return inheritedSignature(s) == tableSignature;
  });
}

std::string_view handlerState(const MethodEntry& e) {
  if (e.kind == kHandlerScript) return "script";
  if (e.kind != kHandlerNative) return "none";
  return e.handler == kUnbuiltRoutineIndex ? "unbuilt" : "built";
}

struct Tally {
  uint32_t nativeEntries = 0;  // own methods and overrides of native classes
  uint32_t unbuilt = 0;
};

void dumpClass(const ClassTable& classes, ClassId id, std::ostream& out, Tally& tally) {
  const ClassRecord& r = *classes.get(id);
  const ClassId parent = r.parent;
  // Entries below the parent's method count are inherited slots. A class whose parent is 0 has
  // none, so every one of its methods counts as own.
  const uint32_t inherited = parent ? classes.methodCount(parent) : 0;
  out << "class " << id << ' ' << r.name << " parent " << parent << ' '
      << (parent ? classes.typeName(parent) : std::string("-")) << " size " << r.instanceSize
      << " methods " << r.methods.size() << '\n';
  // Builtin data is looked up only for classes with owner 0. Other classes get nullptr, so none of
  // their inherited slots is reported as an override.
  const BuiltinClass* data = r.owner == 0 ? builtinClass(id) : nullptr;
  if (r.indexCount > 0) {
    const bool enumerable = r.enumStep || (data && data->accessor && data->accessor->enumerable);
    out << "  access " << typeNameOf(r.elementType) << " x" << r.indexCount
        << (enumerable ? " enumerable" : "") << (r.accessor ? " built" : " unbuilt") << '\n';
  }
  for (size_t i = 0; i < r.methods.size(); ++i) {
    const MethodEntry& e = r.methods[i];
    // A table may hold fewer names than entries; a slot without a name prints an empty name.
    const std::string_view name = i < r.methodNames.size() ? r.methodNames[i] : std::string_view{};
    const bool own = i >= inherited;
    const bool replaced = !own && isOverride(data, name);
    const char* origin = own ? "own" : replaced ? "override" : "inherited";
    // Plain inherited slots are skipped, so a parent's native method is not counted again in every
    // subclass.
    if ((own || replaced) && e.kind == kHandlerNative) {
      ++tally.nativeEntries;
      // The bool adds as 0 or 1.
      tally.unbuilt += e.handler == kUnbuiltRoutineIndex;
    }
    out << format("  %4zu %c%c %-9s %-7s ", i, e.latent ? 'L' : '-', e.overload ? 'O' : '-', origin,
                  std::string(handlerState(e)).c_str())
        << name << '\n';
  }
}

}  // namespace

void dumpContract(const Runtime& rt, std::ostream& out) {
  const ClassTable& classes = *rt.classes;
  Tally methods;
  out << "classes " << classes.count() << '\n';
  for (ClassId id = 1; classes.valid(id); ++id) {
    out << '\n';
    dumpClass(classes, id, out, methods);
  }

  Tally functions;
  const GlobalFunctionTable* globals = rt.globals.get();
  // A runtime without a global table prints a count of 0 and no function lines.
  const int32_t count = globals ? static_cast<int32_t>(globals->count()) : 0;
  out << "\nfunctions " << count << '\n';
  for (int32_t i = 0; i < count; ++i) {
    const GlobalFunctionEntry& e = *globals->entry(i);
    std::string how;
    if (e.kind == kGlobalOpcode) {
      how = format("opcode %-4u", e.target);
    } else {
      ++functions.nativeEntries;
      functions.unbuilt += e.target == kUnbuiltRoutineIndex;
      // Both texts pad to 11 characters, the width of "opcode %-4u", so the signatures line up in
      // one column.
      how = e.target == kUnbuiltRoutineIndex ? "unbuilt    " : "built      ";
    }
    out << format("  %4d %c %s ", i, e.overload ? 'O' : '-', how.c_str()) << globals->signature(i)
        << '\n';
  }

  out << "\nunbuilt " << methods.unbuilt << " of " << methods.nativeEntries
      << " native methods and overrides, " << functions.unbuilt << " of " << functions.nativeEntries
      << " native functions\n";
}

}  // namespace vespra
