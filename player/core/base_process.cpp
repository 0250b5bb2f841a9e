// Class `%process`: the program's arguments and command line (its file-system methods live with the
// file services).
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/program_args.h"
#include "core/program_free.h"
#include "core/program_init.h"
#include "core/runtime.h"

namespace vespra {
namespace {

// The stored argument list of the receiver; false with error 303 when it has no %process part.
bool argumentListOf(NativeCall& c, std::string_view* list) {
  const VmAddr d = c.rt.objects->data(c.self);
  if (c.rt.arena.size(d) < kProcessArgumentsOffset + 4) {
    c.raise(kErrNullObject);
    return false;
  }
  *list = c.rt.strings.get(c.rt.arena.loadU32(d + kProcessArgumentsOffset));
  return true;
}

int32_t arg(NativeCall& c) {
  std::string_view list;
  if (!argumentListOf(c, &list)) return 0;
  const std::optional<std::string_view> a = argumentAt(list, c.intArg(1));
  if (!a) {
    c.raise(kErrIllegalQuantity);
    return 0;
  }
  c.returnText(std::string(*a));  // a copy: the list may not outlive a new string's creation
  return 0;
}

int32_t argcount(NativeCall& c) {
  std::string_view list;
  if (argumentListOf(c, &list)) c.returnInt(argumentCount(list));
  return 0;
}

int32_t commandline(NativeCall& c) {
  std::string_view list;
  if (argumentListOf(c, &list)) c.returnText(std::string(list));
  return 0;
}

int32_t free(NativeCall& c) {
  freeProcessBelongings(c.rt, c.self);
  return 0;
}

const NativeBindings kBindings{
    {"%process", "string:arg(int)", arg},
    {"%process", "int:argcount()", argcount},
    {"%process", "string:commandline()", commandline},
    {"%process", ":free()", free},
};

}  // namespace
}  // namespace vespra
