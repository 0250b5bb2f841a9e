/*
 * Maps each (class name, signature) pair from the registered native bindings to a native routine
 * index, and keeps a process-wide list of accessor bindings. The pair lookup answers from a cached
 * two-level hash index, which it rebuilds under a mutex whenever the number of bindings has
 * changed. AccessorBindings constructors append their entries to the accessor list, and find
 * searches that list linearly by class name.
 */
#include "core/builtin_bindings.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/native.h"

namespace vespra {

namespace {

// class name -> signature -> routine index; the views point at the bindings' static texts.
using SignatureIndex = std::unordered_map<std::string_view, uint32_t>;
using BindingIndex = std::unordered_map<std::string_view, SignatureIndex>;

struct IndexCache {
  std::mutex lock;
  BindingIndex index;
  size_t indexed = 0;  // bindings covered by index
};

IndexCache& cache() {
  static IndexCache c;
  return c;
}

std::vector<AccessorBinding>& accessorList() {
  static std::vector<AccessorBinding> list;
  return list;
}

}  // namespace

uint32_t boundRoutine(std::string_view className, std::string_view signature) {
  IndexCache& c = cache();
  std::lock_guard<std::mutex> hold(c.lock);
  const std::vector<MethodBinding>& all = NativeBindings::all();
  // A size mismatch means bindings were registered since the last build. The whole index is then
  // rebuilt from scratch rather than extended, and entries missing a class, signature or handler
  // are skipped.
  if (c.indexed != all.size()) {
    c.index.clear();
    for (const MethodBinding& b : all) {
      if (!b.className || !b.signature || !b.handler) continue;
      // try_emplace leaves an existing entry untouched, so for a duplicate pair the earliest
      // binding in list order keeps its routine index.
      c.index[b.className].try_emplace(b.signature,
                                        NativeRoutineTable::instance().indexOf(b.handler));
    }
    c.indexed = all.size();
  }
  auto cls = c.index.find(className);
  if (cls == c.index.end()) return kUnbuiltRoutineIndex;
  auto sig = cls->second.find(signature);
  return sig == cls->second.end() ? kUnbuiltRoutineIndex : sig->second;
}

AccessorBindings::AccessorBindings(std::initializer_list<AccessorBinding> list) {
  accessorList().insert(accessorList().end(), list.begin(), list.end());
}

const std::vector<AccessorBinding>& AccessorBindings::all() { return accessorList(); }

// Returns the first entry whose class name matches, or nullptr when none does or when the name is
// absent.
const AccessorBinding* AccessorBindings::find(std::string_view className) {
  for (const AccessorBinding& b : accessorList())  // a handful of entries
    if (b.className && className == b.className) return &b;
  return nullptr;
}

}  // namespace vespra
