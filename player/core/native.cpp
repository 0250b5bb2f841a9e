/*
 * Gives native handlers their arguments and results through the runtime's arena and string store.
 * It keeps one process-wide table that turns handler pointers into stable small indices, and one
 * registry that gathers the MethodBinding lists of every NativeBindings object in the order they
 * are built. find answers the first entry that matches both names.
 */
#include "core/native.h"

#include <unordered_map>
#include <string>

#include "core/runtime.h"

namespace vespra {

int32_t NativeCall::intArg(int n) const { return rt.arena.loadI32(argAddr(n)); }
float NativeCall::floatArg(int n) const { return rt.arena.loadF32(argAddr(n)); }
std::string_view NativeCall::textArg(int n) const { return rt.strings.get(stringArg(n)); }

void NativeCall::raise(int32_t code, std::string_view text) const { rt.error.raise(code, text); }

void NativeCall::returnText(std::string_view text) const {
  // An empty text answers handle 0 without making a string. A failed create raises out-of-memory
  // and leaves the int result slot untouched.
  const StringHandle h = text.empty() ? 0 : rt.strings.createFrom(text);
  if (!text.empty() && !h) {
    raise(kErrOutOfMemory);
    return;
  }
  *ia = static_cast<int32_t>(h);
}

int32_t unbuiltRoutine(NativeCall& call) {
  call.raise(kErrDenied);
  return 0;
}

NativeRoutineTable& NativeRoutineTable::instance() {
  static NativeRoutineTable table;
  return table;
}

// Slot 0 holds null so that index 0 means none, and slot 1 holds unbuiltRoutine to match
// kUnbuiltRoutineIndex.
NativeRoutineTable::NativeRoutineTable() : routines_{nullptr, &unbuiltRoutine} {}

// Looks for the routine from index 1 onward and appends it only when it is absent. Indices already
// handed out therefore never change. A null handler maps to 0.
uint32_t NativeRoutineTable::indexOf(NativeHandler h) {
  if (!h) return 0;
  for (uint32_t i = 1; i < routines_.size(); ++i)
    if (routines_[i] == h) return i;
  routines_.push_back(h);
  return static_cast<uint32_t>(routines_.size() - 1);
}

namespace {
// A function-local static is built on first call, so NativeBindings objects in other files can
// append to it during static initialisation whatever order those files are initialised in.
std::vector<MethodBinding>& bindingList() {
  static std::vector<MethodBinding> list;
  return list;
}
}  // namespace

NativeBindings::NativeBindings(std::initializer_list<MethodBinding> list) {
  bindingList().insert(bindingList().end(), list.begin(), list.end());
}

const std::vector<MethodBinding>& NativeBindings::all() { return bindingList(); }

NativeHandler NativeBindings::find(std::string_view className, std::string_view signature) {
  for (const MethodBinding& b : bindingList())
    if (className == b.className && signature == b.signature) return b.handler;
  return nullptr;
}

}  // namespace vespra
