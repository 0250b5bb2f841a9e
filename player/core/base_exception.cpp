// Class `exception`: an error's code, message, source file and line.
#include "core/class_table.h"
#include "core/exceptions.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/pending_error.h"
#include "core/runtime.h"

namespace vespra {
namespace {

// The receiver's instance data when it is an exception (or of a class derived from it); else 0 with
// error 303 raised.
VmAddr exceptionData(NativeCall& c) {
  const ClassId cls = c.rt.objects->classOf(c.self);
  const VmAddr d = c.rt.objects->data(c.self);
  const bool isException = cls == kExceptionClass || c.rt.classes->isA(cls, kExceptionClass);
  if (!isException || c.rt.arena.size(d) < kExceptionSize) {
    c.raise(kErrNullObject);
    return 0;
  }
  return d;
}

int32_t getdata(NativeCall& c) {
  if (const VmAddr d = exceptionData(c))
    c.returnText(c.rt.strings.get(c.rt.arena.loadU32(d + kExceptionDataOffset)));
  return 0;
}

int32_t geterror(NativeCall& c) {
  if (const VmAddr d = exceptionData(c)) c.returnInt(c.rt.arena.loadI32(d + kExceptionCodeOffset));
  return 0;
}

int32_t getfilename(NativeCall& c) {
  if (const VmAddr d = exceptionData(c))
    c.returnText(c.rt.strings.get(c.rt.arena.loadU32(d + kExceptionFileOffset)));
  return 0;
}

int32_t getlinenumber(NativeCall& c) {
  if (const VmAddr d = exceptionData(c)) c.returnInt(c.rt.arena.loadI32(d + kExceptionLineOffset));
  return 0;
}

// Frees the two texts and clears their fields, so that a second call cannot free a reused slot.
int32_t free(NativeCall& c) {
  const VmAddr d = c.rt.objects->data(c.self);
  if (c.rt.arena.size(d) < kExceptionSize) return 0;
  for (uint32_t offset : {kExceptionFileOffset, kExceptionDataOffset}) {
    c.rt.strings.free(c.rt.arena.loadU32(d + offset));
    c.rt.arena.storeU32(d + offset, 0);
  }
  return 0;
}

const NativeBindings kBindings{
    {"exception", "string:getdata()", getdata},
    {"exception", "int:geterror()", geterror},
    {"exception", "string:getfilename()", getfilename},
    {"exception", "int:getlinenumber()", getlinenumber},
    {"exception", ":free()", free},
};

}  // namespace
}  // namespace vespra
